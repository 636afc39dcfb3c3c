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

}  // namespace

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
