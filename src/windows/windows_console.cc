#include "windows/windows_console.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace windows {

namespace {

// The first control event, plus one (CTRL_C_EVENT is 0); 0 while none came.
std::atomic<unsigned long> g_interrupt{0};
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
  unsigned long none = 0;
  g_interrupt.compare_exchange_strong(none, event + 1);
  ::SetEvent(g_interrupt_event);
  // Windows ends the program once this returns (or after its own time-out):
  // the main thread ends it first, as soon as drive A is put back.
  if (ends_on_return) ::Sleep(INFINITE);
  return TRUE;
}

bool InterruptPending() { return g_interrupt.load() != 0; }

void* InterruptEvent() { return g_interrupt_event; }

void EndAfterInterrupt() { ::ExitProcess(STATUS_CONTROL_C_EXIT); }

struct BlockingReader::Shared {
  HANDLE handle = INVALID_HANDLE_VALUE;
  HANDLE request = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE done = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> quit{false};
  std::vector<char> buffer;
  // Written by the reading thread before it signals `done`.
  DWORD count = 0;
  DWORD error = 0;

  ~Shared() {
    ::CloseHandle(request);
    ::CloseHandle(done);
  }
};

namespace {

// The reading thread: one read per request, until told to quit. It holds
// its own share of the state, which may outlive the reader.
DWORD WINAPI ReadOnRequest(void* parameter) {
  auto* shared = static_cast<std::shared_ptr<BlockingReader::Shared>*>(parameter);
  BlockingReader::Shared& state = **shared;
  for (;;) {
    ::WaitForSingleObject(state.request, INFINITE);
    if (state.quit.load()) break;
    state.count = 0;
    bool read = ::ReadFile(state.handle, state.buffer.data(), static_cast<DWORD>(state.buffer.size()),
                           &state.count, nullptr);
    state.error = read ? 0 : ::GetLastError();
    ::SetEvent(state.done);
  }
  delete shared;
  return 0;
}

}  // namespace

BlockingReader::BlockingReader(void* handle, std::size_t buffer_size)
    : handle_(handle), shared_(std::make_shared<Shared>()) {
  shared_->handle = handle;
  shared_->buffer.resize(std::max<std::size_t>(buffer_size, 1));
  auto* thread_share = new std::shared_ptr<Shared>(shared_);
  HANDLE thread = ::CreateThread(nullptr, 0, ReadOnRequest, thread_share, 0, nullptr);
  if (thread == nullptr) {
    delete thread_share;
    shared_.reset();  // reads are then made on the caller's thread
    return;
  }
  ::CloseHandle(thread);
}

BlockingReader::~BlockingReader() {
  if (shared_ == nullptr) return;
  shared_->quit.store(true);
  ::SetEvent(shared_->request);  // seen as soon as a read under way ends
}

long BlockingReader::Read(char* data, std::size_t size, bool interruptible,
                          unsigned long& error) {
  if (unread_.empty()) {
    if (shared_ == nullptr) {
      DWORD count = 0;
      if (::ReadFile(handle_, data, static_cast<DWORD>(size), &count, nullptr)) return count;
      error = ::GetLastError();
      return -1;
    }
    if (!pending_) ::SetEvent(shared_->request);
    pending_ = true;
    HANDLE waits[2] = {shared_->done, g_interrupt_event};
    DWORD woken = ::WaitForMultipleObjects(interruptible ? 2 : 1, waits, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0 + 1) return kInterrupted;
    if (woken != WAIT_OBJECT_0) {
      error = ::GetLastError();
      return -1;
    }
    pending_ = false;
    if (shared_->error != 0) {
      error = shared_->error;
      return -1;
    }
    unread_.assign(shared_->buffer.data(), shared_->count);
    if (unread_.empty()) return 0;
  }
  std::size_t count = std::min(size, unread_.size());
  unread_.copy(data, count);
  unread_.erase(0, count);
  return static_cast<long>(count);
}

}  // namespace windows
