#include "windows/windows_text.h"

#include <windows.h>

namespace windows {

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return L"";
  int size = static_cast<int>(utf8.size());
  int count = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), count);
  return wide;
}

std::string Utf8(std::wstring_view utf16) {
  if (utf16.empty()) return "";
  int size = static_cast<int>(utf16.size());
  int count = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(count), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, utf8.data(), count, nullptr, nullptr);
  return utf8;
}

std::string ErrorText(unsigned long error) {
  wchar_t* text = nullptr;
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", length);
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                              message.back() == L' ')) {
    message.pop_back();
  }
  if (message.empty()) return "error " + std::to_string(error);
  return Utf8(message);
}

std::string WithCrLf(std::string_view text) {
  std::string lines;
  lines.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
}

bool WriteText(void* handle, std::string_view text) {
  DWORD mode = 0, written = 0;
  if (::GetConsoleMode(handle, &mode)) {
    std::wstring wide = Wide(text);
    std::wstring_view rest = wide;
    while (!rest.empty() && ::WriteConsoleW(handle, rest.data(), static_cast<DWORD>(rest.size()),
                                            &written, nullptr) &&
           written > 0) {
      rest.remove_prefix(written);
    }
    return rest.empty();
  }
  while (!text.empty() &&
         ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written > 0) {
    text.remove_prefix(written);
  }
  return text.empty();
}

}  // namespace windows
