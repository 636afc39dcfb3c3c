#ifndef STARTWRIGHT_WINDOWS_WINDOWS_TEXT_H_
#define STARTWRIGHT_WINDOWS_WINDOWS_TEXT_H_

#include <string>
#include <string_view>

namespace windows {

// The program keeps every host text in UTF-8 and speaks UTF-16 only at the
// Windows calls. Bytes that are no UTF-8 become U+FFFD, and the reverse.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view utf16);

// What Windows says of an error code (GetLastError), without the line break
// it ends with; "error N" where it has no text for it.
std::string ErrorText(unsigned long error);

// `text` with each line feed made CR LF, the line end of Windows text.
std::string WithCrLf(std::string_view text);

// Writes `text` on `handle`, a standard handle: as UTF-16 to a console
// window, so that any name shows as it is, or as the UTF-8 bytes to a file
// or pipe. False when not all of it could be written.
bool WriteText(void* handle, std::string_view text);

}  // namespace windows

#endif  // STARTWRIGHT_WINDOWS_WINDOWS_TEXT_H_
