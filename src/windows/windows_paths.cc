#include "windows/windows_paths.h"

#include <windows.h>

#include <string_view>

#include "windows/windows_text.h"

namespace windows {

namespace {

// Below this many characters every Windows file call takes a plain path:
// most stop at 259, folder calls at 247.
constexpr std::size_t kPlainPathLimit = 248;

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::wstring FullPath(const std::wstring& path) {
  std::wstring full(path.size() + MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(),
                                      nullptr);
    if (length == 0) return L"";
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);  // too small: the length needed, with the end mark
  }
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// How much of `path` is its root: "C:\", "\", "\\server\share\", the
// same after "\\?\", or nothing for a relative path.
std::size_t RootLength(std::string_view path) {
  std::size_t start = 0;
  if (path.starts_with("\\\\?\\UNC\\")) {
    start = 8;
  } else if (path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\")) {
    start = 4;
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    start = 2;
  }
  if (start == 2 || start == 8) {  // a share: its server's and its own name
    std::size_t server_end = path.find_first_of("\\/", start);
    if (server_end == std::string_view::npos) return path.size();
    std::size_t share_end = path.find_first_of("\\/", server_end + 1);
    return share_end == std::string_view::npos ? path.size() : share_end + 1;
  }
  std::string_view rest = path.substr(start);
  if (rest.size() >= 2 && rest[1] == ':') {
    return start + (rest.size() >= 3 && IsSeparator(rest[2]) ? 3 : 2);
  }
  return start + (!rest.empty() && IsSeparator(rest[0]) ? 1 : 0);
}

// The last name of `path` as Windows matches it against its devices: up to
// its first dot, spaces and dots trimmed at its end, in upper case.
std::string DeviceStem(std::string_view path) {
  std::size_t start = path.find_last_of("\\/:");
  std::string_view name = path.substr(start == std::string_view::npos ? 0 : start + 1);
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::string stem(name);
  for (char& c : stem) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return stem;
}

// A port's number: 1 to 9, or the superscript 1, 2 or 3 in UTF-8.
bool IsPortNumber(std::string_view digits) {
  if (digits.size() == 1) return digits[0] >= '1' && digits[0] <= '9';
  return digits == "\xc2\xb9" || digits == "\xc2\xb2" || digits == "\xc2\xb3";
}

}  // namespace

bool NamesDevice(const std::string& path) {
  const std::string stem = DeviceStem(path);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (stem == device) return true;
  }
  std::string_view view = stem;
  return (view.starts_with("COM") || view.starts_with("LPT")) && IsPortNumber(view.substr(3));
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  // "C:" alone is the current folder of drive C, and "C:name" a name in it.
  bool separated = IsSeparator(last) || (folder.size() == 2 && last == ':');
  return folder + (separated ? "" : "\\") + name;
}

std::string FolderOf(const std::string& path) {
  const std::size_t root = RootLength(path);
  std::size_t last = path.find_last_of("\\/");
  if (last == std::string::npos || last < root) return root > 0 ? path.substr(0, root) : ".";
  return path.substr(0, last);
}

std::string ResolvePath(const std::string& path) {
  std::wstring full = FullPath(Wide(path));
  if (full.empty()) return path;
  // A name put after the path as given, and after the path resolved: where
  // both lead to the same place, the user's own spelling is kept.
  const std::string resolved = Utf8(full);
  if (FullPath(Wide(JoinPath(path, "x"))) == Wide(JoinPath(resolved, "x"))) return path;
  return resolved;
}

std::wstring ApiPath(const std::string& path) {
  std::wstring wide = Wide(path);
  if (wide.size() < kPlainPathLimit || StartsWith(wide, L"\\\\?\\") ||
      StartsWith(wide, L"\\\\.\\")) {
    return wide;
  }
  std::wstring full = FullPath(wide);
  if (full.empty()) return wide;
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

bool IdentifyFile(const std::string& path, FileIdentity& identity) {
  HANDLE handle = ::CreateFileW(ApiPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool known = ::GetFileInformationByHandle(handle, &info);
  ::CloseHandle(handle);
  if (!known) return false;
  identity.volume_serial = info.dwVolumeSerialNumber;
  identity.file_index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  identity.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return true;
}

}  // namespace windows
