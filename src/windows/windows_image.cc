// Disk images on a Windows host: a regular file, opened whole and read and
// written at offsets. The FAT code above knows nothing of Windows; all it
// gets from here is the file's handle and size.

#include <windows.h>

#include <algorithm>

#include "windows/windows_paths.h"
#include "windows/windows_system.h"
#include "windows/windows_text.h"

namespace windows {

namespace {

using host::ImageRefusal;
using host::SystemHandle;

// What a path that can be no drive is refused with: a device, or a folder
// where an image was asked for.
constexpr const char* kNoImage = "neither a folder nor a disk image";

HANDLE AsHandle(SystemHandle handle) { return reinterpret_cast<HANDLE>(handle); }
SystemHandle AsSystemHandle(HANDLE handle) { return reinterpret_cast<SystemHandle>(handle); }

DWORD Chunk(std::size_t size) { return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)); }

// A call at `offset`, which a handle opened without FILE_FLAG_OVERLAPPED
// still completes before it returns.
OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// Whether the open was refused because another handle's share mode (or
// lock) does not allow ours: a program that writes the image, or one that
// keeps writers out.
bool HeldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// A removable drive with no disk in it refuses every name on it so.
bool NoMedium(DWORD error) { return error == ERROR_NOT_READY || error == ERROR_NO_MEDIA_IN_DRIVE; }

bool IsFolder(const std::string& path) {
  FileIdentity identity;
  return IdentifyFile(path, identity) && identity.folder;
}

void NoteOpenFailure(const std::string& path, DWORD error, ImageRefusal& refusal,
                     std::string& reason) {
  if (HeldByAnother(error)) refusal = ImageRefusal::kInUse;
  if (NoMedium(error)) refusal = ImageRefusal::kNoMedium;
  // A folder refuses to open as a file: say what it is, not "access denied".
  const bool folder = error == ERROR_ACCESS_DENIED && IsFolder(path);
  reason = folder ? kNoImage : ErrorText(error);
}

// A console, a pipe or a device (NUL, COM1) opens as a file does; only a
// file on a disk is an image.
bool IsRegularFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  return ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Whether another handle holds a byte-range lock anywhere in the file, as an
// emulator may on the image it has attached. Windows keeps everyone else
// from the locked bytes, so the lock is probed: a lock of every byte that
// cannot be had at once is someone else's. Where the file system cannot
// lock, nobody else holds a lock either.
bool LockedByAnother(HANDLE file) {
  OVERLAPPED at = At(0);
  if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                   MAXDWORD, &at)) {
    at = At(0);
    ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &at);
    return false;
  }
  return ::GetLastError() == ERROR_LOCK_VIOLATION;
}

// The image opened at `path` passed its checks: its size, or a refusal.
std::optional<host::ImageFile> Checked(HANDLE file, bool writable, ImageRefusal& refusal,
                                       std::string& reason) {
  LARGE_INTEGER size;
  if (!IsRegularFile(file)) {
    reason = kNoImage;
  } else if (!::GetFileSizeEx(file, &size)) {
    reason = ErrorText(::GetLastError());
  } else if (writable && LockedByAnother(file)) {
    refusal = ImageRefusal::kInUse;
    reason = "locked by another program";
  } else {
    return host::ImageFile{AsSystemHandle(file), static_cast<std::uint64_t>(size.QuadPart), false};
  }
  ::CloseHandle(file);
  return std::nullopt;
}

}  // namespace

std::optional<host::ImageFile> WindowsSystem::OpenImage(const std::string& path, bool writable,
                                                        ImageRefusal& refusal,
                                                        std::string& reason) {
  refusal = ImageRefusal::kFailed;
  // Writing, others may read and write meanwhile, so that a second run
  // opens the image and waits its turn at the lock; a program that keeps
  // writers out (as an emulator that has the image attached) refuses this
  // open. Reading, others may do anything, as they may with any file read.
  const DWORD access = writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  const DWORD share = writable ? FILE_SHARE_READ | FILE_SHARE_WRITE
                               : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = ::CreateFileW(ApiPath(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    NoteOpenFailure(path, ::GetLastError(), refusal, reason);
    return std::nullopt;
  }
  return Checked(file, writable, refusal, reason);
}

bool WindowsSystem::ReadAt(SystemHandle handle, std::uint64_t offset, char* data,
                           std::size_t size, std::string& reason) {
  while (size > 0) {
    OVERLAPPED at = At(offset);
    DWORD count = 0;
    const bool read = ::ReadFile(AsHandle(handle), data, Chunk(size), &count, &at);
    const DWORD error = read ? 0 : ::GetLastError();
    // A read at or past the end fails so, or reads nothing.
    if (count == 0 && (read || error == ERROR_HANDLE_EOF)) {
      reason = "the image ends early";
      return false;
    }
    if (!read) {
      reason = ErrorText(error);
      return false;
    }
    data += count;
    size -= count;
    offset += count;
  }
  return true;
}

bool WindowsSystem::WriteAt(SystemHandle handle, std::uint64_t offset, const char* data,
                            std::size_t size, std::string& reason) {
  while (size > 0) {
    OVERLAPPED at = At(offset);
    DWORD count = 0;
    if (!::WriteFile(AsHandle(handle), data, Chunk(size), &count, &at)) {
      reason = ErrorText(::GetLastError());
      return false;
    }
    if (count == 0) {
      reason = ReasonFor(host::Trouble::kNoRoom);
      return false;
    }
    data += count;
    size -= count;
    offset += count;
  }
  return true;
}

}  // namespace windows
