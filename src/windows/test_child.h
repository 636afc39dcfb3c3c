#ifndef STARTWRIGHT_WINDOWS_TEST_CHILD_H_
#define STARTWRIGHT_WINDOWS_TEST_CHILD_H_

// For the Windows tests that start their own program again as a child,
// which does its part before any test runs and holds on while the test
// looks.

#include <windows.h>

#include <string>

namespace windows {

// Writes `line` on standard output, waits until standard input ends (the
// test closes it), and ends the process.
[[noreturn]] inline void TellAndHoldUntilInputEnds(const std::string& line) {
  DWORD count = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
              &count, nullptr);
  char byte;
  while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &count, nullptr) && count > 0) {
  }
  ::ExitProcess(0);
}

}  // namespace windows

#endif  // STARTWRIGHT_WINDOWS_TEST_CHILD_H_
