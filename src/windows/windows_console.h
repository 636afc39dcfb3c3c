#ifndef STARTWRIGHT_WINDOWS_WINDOWS_CONSOLE_H_
#define STARTWRIGHT_WINDOWS_WINDOWS_CONSOLE_H_

#include <cstddef>
#include <memory>
#include <string>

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

// Reads a handle that may keep a reader waiting (a pipe, a console) on a
// thread of its own, so that the caller's wait can end for an interrupt
// while the read goes on.
class BlockingReader {
 public:
  BlockingReader(void* handle, std::size_t buffer_size);
  // A read still under way is left to finish on its own.
  ~BlockingReader();
  BlockingReader(const BlockingReader&) = delete;
  BlockingReader& operator=(const BlockingReader&) = delete;

  static constexpr long kInterrupted = -2;

  // Reads up to `size` bytes, waiting for them or, when `interruptible`, for
  // an interrupt. Returns the count, 0 at the end, -1 (with the Windows
  // error code in `error`) when the read failed, or kInterrupted when an
  // interrupt came first: the read goes on, and its bytes come with the next
  // call.
  long Read(char* data, std::size_t size, bool interruptible, unsigned long& error);

  struct Shared;  // what the caller and the reading thread both hold

 private:
  void* handle_;
  std::shared_ptr<Shared> shared_;  // null when no thread could be started
  std::string unread_;  // bytes read beyond what the caller asked for
  bool pending_ = false;
};

}  // namespace windows

#endif  // STARTWRIGHT_WINDOWS_WINDOWS_CONSOLE_H_
