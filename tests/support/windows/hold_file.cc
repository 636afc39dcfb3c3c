// hold_file PATH SHARE-MODE: holds a file open as a virus scanner or an
// indexer does, for the end-to-end tests of the Windows build. It says
// "waiting" once it looks for PATH, waits until something stands there
// (looking every millisecond), opens it for reading with SHARE-MODE (the
// FILE_SHARE_* bits, as a number), trying again while the open is refused,
// and says "held" once it holds it. When its standard input ends it lets go
// and exits 0; it exits 1 when the input ends before it held the file, and
// 2 for wrong arguments.
#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <string>

namespace {

HANDLE g_input_ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);

DWORD WINAPI WaitForInputEnd(void*) {
  char byte;
  DWORD count = 0;
  while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &count, nullptr) && count > 0) {
  }
  ::SetEvent(g_input_ended);
  return 0;
}

void Say(const char* line) {
  DWORD count = 0;
  const std::string text = std::string(line) + "\r\n";
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &count, nullptr);
}

bool InputEnded(DWORD milliseconds) {
  return ::WaitForSingleObject(g_input_ended, milliseconds) == WAIT_OBJECT_0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t* end = nullptr;
  const unsigned long share = argc == 3 ? std::wcstoul(argv[2], &end, 10) : 0;
  if (argc != 3 || end == argv[2] || *end != L'\0' || share > 7) return 2;
  if (::CreateThread(nullptr, 0, WaitForInputEnd, nullptr, 0, nullptr) == nullptr) return 2;
  Say("waiting");
  HANDLE held = INVALID_HANDLE_VALUE;
  while (held == INVALID_HANDLE_VALUE) {
    if (::GetFileAttributesW(argv[1]) != INVALID_FILE_ATTRIBUTES) {
      held = ::CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      if (held != INVALID_HANDLE_VALUE) break;
    }
    if (InputEnded(1)) return 1;
  }
  Say("held");
  InputEnded(INFINITE);
  ::CloseHandle(held);
  return 0;
}
