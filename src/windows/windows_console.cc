#include "windows/windows_console.h"

#include <windows.h>

#include <atomic>

namespace windows {

namespace {

// Every control event ends the program alike: which one came does not matter.
std::atomic<bool> g_interrupted{false};
// Manual-reset, so that every wait after the event ends at once too.
HANDLE g_interrupt_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);

BOOL WINAPI OnConsoleControl(DWORD event) { return HandleConsoleControl(event); }

}  // namespace

void CatchConsoleControls() { ::SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

int HandleConsoleControl(unsigned long event) {
  bool ends_on_return = false;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      ends_on_return = true;
      break;
    default:
      return FALSE;
  }
  g_interrupted.store(true);
  ::SetEvent(g_interrupt_event);
  // Windows ends the program once this returns (or after its own time-out):
  // the main thread ends it first, as soon as drive A is put back.
  if (ends_on_return) ::Sleep(INFINITE);
  return TRUE;
}

bool InterruptPending() { return g_interrupted.load(); }

void* InterruptEvent() { return g_interrupt_event; }

void EndAfterInterrupt() { ::ExitProcess(STATUS_CONTROL_C_EXIT); }

struct ConsoleTransfers::Shared {
  HANDLE thread = nullptr;
  HANDLE request = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE done = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> quit{false};
  Request asked;   // set by the caller before it signals `request`
  Result result;   // set by the thread before it signals `done`

  ~Shared() {
    ::CloseHandle(request);
    ::CloseHandle(done);
  }
};

namespace {

ConsoleTransfers::Result TransferNow(const ConsoleTransfers::Request& asked) {
  DWORD count = 0;
  bool done = asked.write ? ::WriteFile(asked.handle, asked.data, asked.size, &count, nullptr)
                          : ::ReadFile(asked.handle, asked.data, asked.size, &count, nullptr);
  return {done, count, done ? 0 : ::GetLastError()};
}

// The thread: one transfer per request, until told to quit.
DWORD WINAPI TransferOnRequest(void* parameter) {
  auto& state = *static_cast<ConsoleTransfers::Shared*>(parameter);
  for (;;) {
    ::WaitForSingleObject(state.request, INFINITE);
    if (state.quit.load()) return 0;
    state.result = TransferNow(state.asked);
    ::SetEvent(state.done);
  }
}

}  // namespace

ConsoleTransfers::ConsoleTransfers() : shared_(new Shared) {
  shared_->thread = ::CreateThread(nullptr, 0, TransferOnRequest, shared_, 0, nullptr);
}

ConsoleTransfers::~ConsoleTransfers() {
  if (in_flight_) return;  // the thread still uses what it shares: left to the process's end
  if (shared_->thread != nullptr) {
    shared_->quit.store(true);
    ::SetEvent(shared_->request);
    ::WaitForSingleObject(shared_->thread, INFINITE);
    ::CloseHandle(shared_->thread);
  }
  delete shared_;
}

bool ConsoleTransfers::Transfer(const Request& request, bool interruptible, Result& result) {
  if (shared_->thread == nullptr) {
    result = TransferNow(request);
    return true;
  }
  if (in_flight_) {
    if (!Finish(interruptible, result)) return false;
    if (shared_->asked == request) return true;  // the transfer asked for again
  }
  shared_->asked = request;
  in_flight_ = true;
  ::SetEvent(shared_->request);
  return Finish(interruptible, result);
}

bool ConsoleTransfers::Finish(bool interruptible, Result& result) {
  HANDLE waits[2] = {shared_->done, g_interrupt_event};
  DWORD woken = ::WaitForMultipleObjects(interruptible ? 2 : 1, waits, FALSE, INFINITE);
  if (woken == WAIT_OBJECT_0 + 1) return false;
  in_flight_ = false;
  result = shared_->result;
  return true;
}

}  // namespace windows
