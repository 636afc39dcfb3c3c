#ifndef STARTWRIGHT_WINDOWS_WINDOWS_CONSOLE_H_
#define STARTWRIGHT_WINDOWS_WINDOWS_CONSOLE_H_

namespace windows {

// Console control events (Ctrl-C, Ctrl-Break, the console window closed, the
// user logging off, the machine shutting down) never end the program where
// it stands: the first one is noted, and the program acts on it at its next
// file service, so that it can put drive A back first.

// Installs the handler of console control events; for the entry point, once.
void CatchConsoleControls();

// What Windows calls, on a thread of its own, for each control event; also
// for tests. Returns nonzero for the events it takes. For the events after
// which Windows ends the program as soon as the handler returns (the window
// closed, log off, shut down), it returns only once the program has ended.
int HandleConsoleControl(unsigned long event);

// True once a control event has come.
bool InterruptPending();

// A Windows event handle, signalled once a control event has come, so that
// a wait can end for it.
void* InterruptEvent();

// Ends the program with the status Windows gives an end by a console
// control event.
[[noreturn]] void EndAfterInterrupt();

// Reads and writes handles that may keep the caller waiting (a pipe, a
// console) on a thread of its own, so that the caller's wait can end for an
// interrupt while the transfer goes on.
class ConsoleTransfers {
 public:
  ConsoleTransfers();
  ~ConsoleTransfers();
  ConsoleTransfers(const ConsoleTransfers&) = delete;
  ConsoleTransfers& operator=(const ConsoleTransfers&) = delete;

  // A ReadFile (or WriteFile) of `size` bytes at `data` on `handle`.
  struct Request {
    bool write = false;
    void* handle = nullptr;
    char* data = nullptr;
    unsigned long size = 0;
    bool operator==(const Request&) const = default;
  };
  struct Result {
    bool done = false;         // the Windows call succeeded
    unsigned long count = 0;   // bytes moved
    unsigned long error = 0;   // the Windows error code when it failed
  };

  // Makes the transfer and waits for it. Returns false when `interruptible`
  // and an interrupt came first: the transfer goes on, and the next call
  // with the same request waits for it instead of starting another. Where
  // no thread could be had, the call is made here.
  bool Transfer(const Request& request, bool interruptible, Result& result);

  struct Shared;  // what the caller and the thread both hold

 private:
  // Waits for the transfer under way; false as Transfer.
  bool Finish(bool interruptible, Result& result);

  Shared* shared_ = nullptr;
  bool in_flight_ = false;
};

}  // namespace windows

#endif  // STARTWRIGHT_WINDOWS_WINDOWS_CONSOLE_H_
