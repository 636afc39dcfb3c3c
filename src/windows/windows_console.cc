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
  // Set by the caller before it signals `request`.
  bool write = false;
  HANDLE handle = INVALID_HANDLE_VALUE;
  char* data = nullptr;
  DWORD size = 0;
  // Set by the thread before it signals `done`.
  Result result;

  ~Shared() {
    ::CloseHandle(request);
    ::CloseHandle(done);
  }
};

namespace {

// The thread: one transfer per request, until told to quit.
DWORD WINAPI TransferOnRequest(void* parameter) {
  auto& state = *static_cast<ConsoleTransfers::Shared*>(parameter);
  for (;;) {
    ::WaitForSingleObject(state.request, INFINITE);
    if (state.quit.load()) return 0;
    DWORD count = 0;
    bool done = state.write ? ::WriteFile(state.handle, state.data, state.size, &count, nullptr)
                            : ::ReadFile(state.handle, state.data, state.size, &count, nullptr);
    state.result = {done, count, done ? 0 : ::GetLastError()};
    ::SetEvent(state.done);
  }
}

}  // namespace

ConsoleTransfers::ConsoleTransfers() : shared_(new Shared) {
  shared_->thread = ::CreateThread(nullptr, 0, TransferOnRequest, shared_, 0, nullptr);
}

ConsoleTransfers::~ConsoleTransfers() {
  if (shared_->thread != nullptr) {
    // Every transfer has been waited for by now, so the thread is idle.
    shared_->quit.store(true);
    ::SetEvent(shared_->request);
    ::WaitForSingleObject(shared_->thread, INFINITE);
    ::CloseHandle(shared_->thread);
  }
  delete shared_;
}

bool ConsoleTransfers::Start(bool write, void* handle, char* data, unsigned long size) {
  if (shared_->thread == nullptr) return false;
  shared_->write = write;
  shared_->handle = handle;
  shared_->data = data;
  shared_->size = size;
  ::SetEvent(shared_->request);
  return true;
}

bool ConsoleTransfers::Finish(bool interruptible, Result& result) {
  HANDLE waits[2] = {shared_->done, g_interrupt_event};
  DWORD woken = ::WaitForMultipleObjects(interruptible ? 2 : 1, waits, FALSE, INFINITE);
  if (woken == WAIT_OBJECT_0 + 1) return false;
  result = shared_->result;
  return true;
}

}  // namespace windows
