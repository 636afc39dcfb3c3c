#ifndef STARTWRIGHT_WINDOWS_WINDOWS_PATHS_H_
#define STARTWRIGHT_WINDOWS_WINDOWS_PATHS_H_

#include <cstdint>
#include <string>

namespace windows {

// The form of the UTF-8 `path` to hand to the Windows file calls: UTF-16,
// and, once it is too long for the old limit of 260 characters, made
// absolute in the "\\?\" form that has no limit. A shorter path is left as
// it is, so that relative paths, '/' and device names mean what they always
// meant.
std::wstring ApiPath(const std::string& path);

// What tells one file or folder from every other one on the machine.
struct FileIdentity {
  std::uint32_t volume_serial = 0;
  std::uint64_t file_index = 0;
  bool folder = false;
};

// Finds the identity of what `path` names, links followed; false when
// nothing can be opened there.
bool IdentifyFile(const std::string& path, FileIdentity& identity);

}  // namespace windows

#endif  // STARTWRIGHT_WINDOWS_WINDOWS_PATHS_H_
