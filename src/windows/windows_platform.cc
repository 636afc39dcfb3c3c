#include <windows.h>

#include <vector>

#include "host/host_platform.h"
#include "windows/windows_paths.h"
#include "windows/windows_text.h"

namespace host {

bool IsFolder(const std::string& path) {
  windows::FileIdentity identity;
  return windows::IdentifyFile(path, identity) && identity.folder;
}

bool SameFolder(const std::string& a, const std::string& b) {
  // The volume and the file index, since the C library's stat gives every
  // folder the same inode number here.
  windows::FileIdentity first, second;
  return windows::IdentifyFile(a, first) && windows::IdentifyFile(b, second) && first.folder &&
         first.volume_serial == second.volume_serial && first.file_index == second.file_index;
}

bool PathExists(const std::string& path) {
  return ::GetFileAttributesW(windows::ApiPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::vector<std::string>> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  // A folder always lists "." at least: a search that finds nothing at all
  // is of a folder that is not there, or not a folder.
  HANDLE search = ::FindFirstFileExW(windows::ApiPath(JoinPath(folder, "*")).c_str(),
                                     FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  do {
    std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(windows::Utf8(name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  // "C:" alone is the current folder of drive C, and "C:name" a name in it.
  bool separated = last == '\\' || last == '/' || (folder.size() == 2 && last == ':');
  return folder + (separated ? "" : "\\") + name;
}

std::string RunningProgramPath(const char* argv0) {
  static_cast<void>(argv0);  // Windows knows the file of every running program
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "";
    if (length < path.size()) {
      path.resize(length);
      return windows::Utf8(path);
    }
    path.resize(path.size() * 2);  // cut short: try again with more room
  }
}

}  // namespace host
