#include "windows/windows_system.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <iterator>

#include "dosfs/program_end.h"
#include "windows/held_file_retries.h"
#include "windows/windows_paths.h"
#include "windows/windows_process.h"
#include "windows/windows_text.h"

namespace windows {

namespace {

using host::SystemHandle;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The attributes a new file takes over from the one it replaces: those a
// file can be given when it is created, but the archive attribute, which
// every new file has, as on DOS. Never the read-only one: a read-only file
// is not replaced, and a file of the program's own stays removable.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A console read asks for at most this much: older consoles refuse reads
// larger than their 64 KB heap.
constexpr std::size_t kConsoleReadLimit = 16 * 1024;

// Ctrl-C ends a console read early with nothing read, and Windows calls the
// handler a moment later: this long a moment.
constexpr DWORD kControlGraceMilliseconds = 100;

// How long one wait for a drive lock lasts before the caller looks again.
constexpr DWORD kLockWaitMilliseconds = 200;

HANDLE AsHandle(SystemHandle handle) { return reinterpret_cast<HANDLE>(handle); }
SystemHandle AsSystemHandle(HANDLE handle) { return reinterpret_cast<SystemHandle>(handle); }

// A read that fails this way has met the end: of a file, or of a pipe whose
// writer has gone.
bool IsEndOfInput(DWORD error) { return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF; }

DWORD Chunk(std::size_t size) { return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)); }

bool MayWait(HANDLE handle) { return ::GetFileType(handle) != FILE_TYPE_DISK; }

// A commit that fails so says that the file system has no way to commit
// that handle, not that the device failed.
bool CannotCommit(DWORD error) {
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED;
}

// Whether the entry at `path` is read-only: Windows refuses to remove it as
// access denied, as it refuses a file that another program holds.
bool IsReadOnly(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Waits between the tries of a call that another program's hold refused;
// false when an interrupt ended the wait (or had come before it), which the
// caller's file service then acts on. Where the program may not act on one
// now (its end is under way), the wait is whole.
bool WaitForHeldFile(int milliseconds) {
  const DWORD wait = static_cast<DWORD>(milliseconds);
  if (!dosfs::ProgramEnd::may_interrupt()) {
    ::Sleep(wait);
    return true;
  }
  return ::WaitForSingleObject(InterruptEvent(), wait) != WAIT_OBJECT_0;
}

// Makes a create, rename or removal of the file at `path`, tried again while
// another program holds the file (held_file_retries.h). `call` returns
// whether it went through; the result is 0 or Windows' last error.
template <typename Call>
DWORD WhileHeld(const std::wstring& path, Call call) {
  return TryWhileHeld([&]() -> unsigned long { return call() ? 0 : ::GetLastError(); },
                      [&](unsigned long error) { return RefusedWhileHeld(error, IsReadOnly(path)); },
                      WaitForHeldFile);
}

bool IsFolder(const std::string& path) {
  FileIdentity identity;
  return IdentifyFile(path, identity) && identity.folder;
}

// The lock is a mutex named after the identity of the drive's folder or
// image file, whatever path leads to it; it goes with the program and
// leaves no file behind.
std::wstring LockName(const host::Identity& identity) {
  wchar_t name[80];
  std::swprintf(name, std::size(name), L"Global\\startwright-drive-%08lx-%016llx",
                static_cast<unsigned long>(identity.device),
                static_cast<unsigned long long>(identity.index));
  return name;
}

// What stands at an entry that Inspect opened; false, with Windows' reason,
// when its attributes cannot be read.
bool ReadEntry(HANDLE opened, host::Entry& entry, std::string& reason) {
  using Kind = host::Entry::Kind;
  FILE_ATTRIBUTE_TAG_INFO info = {};
  const bool known =
      ::GetFileInformationByHandleEx(opened, FileAttributeTagInfo, &info, sizeof info);
  const DWORD error = known ? 0 : ::GetLastError();
  const DWORD attributes = info.FileAttributes;
  if (known && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      IsReparseTagNameSurrogate(info.ReparseTag)) {
    entry.kind = Kind::kLink;  // replaced as an entry, whatever it leads to
  } else if (::GetFileType(opened) != FILE_TYPE_DISK) {
    entry.kind = Kind::kOther;  // the NUL device, which stands in every folder
  } else if (!known) {
    reason = ErrorText(error);
    return false;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    entry.kind = Kind::kFolder;
  } else {
    entry.kind = Kind::kFile;
    entry.read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    entry.kept_mode = host::WindowsAttributes{attributes & kKeptAttributes};
  }
  return true;
}

}  // namespace

WindowsSystem::WindowsSystem() = default;

WindowsSystem::~WindowsSystem() {
  for (auto& [name, lock] : locks_) {
    if (lock.held) ::ReleaseMutex(lock.mutex);
    ::CloseHandle(lock.mutex);
  }
}

std::string WindowsSystem::JoinPath(const std::string& folder, const std::string& name) const {
  return windows::JoinPath(folder, name);
}

std::string WindowsSystem::FolderOf(const std::string& path) const {
  return windows::FolderOf(path);
}

std::string WindowsSystem::ResolvePath(const std::string& path) const {
  return windows::ResolvePath(path);
}

bool WindowsSystem::NamesDevice(const std::string& path) const { return windows::NamesDevice(path); }

std::string WindowsSystem::RunningProgramPath(const char* argv0) const {
  static_cast<void>(argv0);  // Windows knows the file of every running program
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "";
    if (length < path.size()) {
      path.resize(length);
      return Utf8(path);
    }
    path.resize(path.size() * 2);  // cut short: try again with more room
  }
}

std::optional<host::Identity> WindowsSystem::Identify(const std::string& path) {
  // The volume and the file index, since the C library's stat gives every
  // folder the same inode number here.
  FileIdentity identity;
  if (!IdentifyFile(path, identity)) return std::nullopt;
  return host::Identity{identity.folder, identity.volume_serial, identity.file_index};
}

bool WindowsSystem::PathExists(const std::string& path) {
  return ::GetFileAttributesW(ApiPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::vector<std::string>> WindowsSystem::ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileExW(ApiPath(JoinPath(folder, "*")).c_str(), FindExInfoBasic,
                                     &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    // A folder lists "." at least, but a drive's root does not: an empty
    // root, a freshly formatted floppy, finds nothing at all, as a folder
    // that is not there does.
    if (::GetLastError() == ERROR_FILE_NOT_FOUND && IsFolder(folder)) return names;
    return std::nullopt;
  }
  do {
    std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8(name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

bool WindowsSystem::Inspect(const std::string& path, host::Entry& entry, std::string& reason) {
  // Delete access is what putting the new file in its place takes: a file
  // that another program holds open without letting it be deleted, or a
  // write-protected drive, refuses it already here. The entry itself is
  // opened, not what a link leads to.
  entry = {};
  HANDLE opened = ::CreateFileW(ApiPath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll,
                                nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return true;  // nothing there to check
    reason = ErrorText(error);
    return false;
  }
  bool read = ReadEntry(opened, entry, reason);
  ::CloseHandle(opened);
  return read;
}

std::optional<SystemHandle> WindowsSystem::OpenForReading(const std::string& path,
                                                          std::string& reason) {
  HANDLE file = ::CreateFileW(ApiPath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    // A folder refuses to open as a file: say what it is, not "access denied".
    bool folder = error == ERROR_ACCESS_DENIED && IsFolder(path);
    reason = folder ? std::string(host::kNotARegularFile) : ErrorText(error);
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(file);
    reason = host::kNotARegularFile;
    return std::nullopt;
  }
  dosfs::FileStamp& stamp = stamps_[AsSystemHandle(file)];
  stamp.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  stamp.modified = (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                   info.ftLastWriteTime.dwLowDateTime;
  stamp.identity[0] = info.dwVolumeSerialNumber;
  stamp.identity[1] = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return AsSystemHandle(file);
}

std::optional<SystemHandle> WindowsSystem::OpenForUpdate(const std::string& path,
                                                         std::string& reason) {
  // The entry itself: a link at the name is opened as the link, and refused.
  HANDLE file = ::CreateFileW(ApiPath(path).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    reason = ErrorText(::GetLastError());
    return std::nullopt;
  }
  host::Entry entry;
  if (!ReadEntry(file, entry, reason) || entry.kind != host::Entry::Kind::kFile) {
    ::CloseHandle(file);
    if (reason.empty()) reason = host::kNotARegularFile;
    return std::nullopt;
  }
  return AsSystemHandle(file);
}

std::optional<SystemHandle> WindowsSystem::CreateExclusively(const std::string& path,
                                                             const host::Entry& replaced,
                                                             std::string& reason) {
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
  if (const auto* kept = std::get_if<host::WindowsAttributes>(&replaced.kept_mode)) {
    attributes |= kept->bits & kKeptAttributes;
  }
  const std::wstring api_path = ApiPath(path);
  // Others may read it meanwhile, and it can be removed while it is open.
  HANDLE file = INVALID_HANDLE_VALUE;
  const DWORD error = WhileHeld(api_path, [&] {
    file = ::CreateFileW(api_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                         nullptr, CREATE_NEW, attributes, nullptr);
    return file != INVALID_HANDLE_VALUE;
  });
  if (error != 0) {
    reason = ErrorText(error);
    return std::nullopt;
  }
  return AsSystemHandle(file);
}

SystemHandle WindowsSystem::StandardInput() {
  return AsSystemHandle(::GetStdHandle(STD_INPUT_HANDLE));
}

SystemHandle WindowsSystem::StandardOutput() {
  return AsSystemHandle(::GetStdHandle(STD_OUTPUT_HANDLE));
}

ConsoleTransfers& WindowsSystem::Transfers() {
  if (transfers_ == nullptr) transfers_ = std::make_unique<ConsoleTransfers>();
  return *transfers_;
}

long WindowsSystem::Read(SystemHandle handle, char* data, std::size_t size, bool interruptible,
                         std::string& reason) {
  HANDLE file = AsHandle(handle);
  if (MayWait(file)) return ReadWaiting(file, data, size, interruptible, reason);
  DWORD count = 0;
  if (::ReadFile(file, data, Chunk(size), &count, nullptr)) return static_cast<long>(count);
  DWORD error = ::GetLastError();
  if (IsEndOfInput(error)) return 0;
  reason = ErrorText(error);
  return -1;
}

long WindowsSystem::ReadWaiting(void* handle, char* data, std::size_t size, bool interruptible,
                                std::string& reason) {
  DWORD mode = 0;
  const bool console_window = ::GetConsoleMode(handle, &mode);
  if (console_window) size = std::min(size, kConsoleReadLimit);
  ConsoleTransfers::Result result;
  if (!Transfers().Transfer({false, handle, data, Chunk(size)}, interruptible, result)) {
    return host::kInterrupted;
  }
  if (result.done && result.count > 0) return static_cast<long>(result.count);
  if (interruptible && console_window && (result.done || result.error == ERROR_OPERATION_ABORTED) &&
      ::WaitForSingleObject(InterruptEvent(), kControlGraceMilliseconds) == WAIT_OBJECT_0) {
    return host::kInterrupted;
  }
  if (result.done || IsEndOfInput(result.error)) return 0;
  reason = ErrorText(result.error);
  return -1;
}

long WindowsSystem::Write(SystemHandle handle, const char* data, std::size_t size,
                          bool interruptible, std::string& reason) {
  HANDLE file = AsHandle(handle);
  char* bytes = const_cast<char*>(data);  // only read: the request is shared with ReadFile
  ConsoleTransfers::Result result;
  if (MayWait(file)) {
    if (!Transfers().Transfer({true, file, bytes, Chunk(size)}, interruptible, result)) {
      return host::kInterrupted;
    }
  } else {
    result.done = ::WriteFile(file, bytes, Chunk(size), &result.count, nullptr);
    result.error = result.done ? 0 : ::GetLastError();
  }
  if (result.done) return static_cast<long>(result.count);
  reason = ErrorText(result.error);
  return -1;
}

dosfs::CommitResult WindowsSystem::Commit(SystemHandle handle, std::string& reason) {
  HANDLE file = AsHandle(handle);
  // Only disk files are committed: flushing a pipe would wait until its
  // reader has read everything, and devices have nothing to flush.
  if (::GetFileType(file) != FILE_TYPE_DISK) return dosfs::CommitResult::kNotSupported;
  if (::FlushFileBuffers(file)) return dosfs::CommitResult::kDone;
  DWORD error = ::GetLastError();
  // A handle that may only read, such as an image opened for reading, has
  // written nothing to commit; Windows refuses to flush it as access denied.
  if (CannotCommit(error) || error == ERROR_ACCESS_DENIED) {
    return dosfs::CommitResult::kNotSupported;
  }
  reason = ErrorText(error);
  return dosfs::CommitResult::kFailed;
}

bool WindowsSystem::Seek(SystemHandle handle, std::uint64_t offset, std::string& reason) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);  // past 2^63 Windows refuses it as negative
  if (::SetFilePointerEx(AsHandle(handle), position, nullptr, FILE_BEGIN)) return true;
  reason = ErrorText(::GetLastError());
  return false;
}

dosfs::CommitResult WindowsSystem::CommitFolder(const std::string& folder, std::string& reason) {
  // A folder's entries are flushed as a file's contents are, through a
  // handle that may add to the folder: one that may only read it is refused.
  HANDLE opened = ::CreateFileW(ApiPath(folder).c_str(), FILE_WRITE_DATA, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const bool flushed = opened != INVALID_HANDLE_VALUE && ::FlushFileBuffers(opened);
  const DWORD error = flushed ? 0 : ::GetLastError();
  if (opened != INVALID_HANDLE_VALUE) ::CloseHandle(opened);
  if (flushed) return dosfs::CommitResult::kDone;
  // A file system that cannot flush a folder refuses the flush, or a
  // handle that could make it, as access denied or as an invalid request
  // or parameter (Wine, where the Unix folder refuses fsync).
  if (CannotCommit(error) || error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_PARAMETER) {
    return dosfs::CommitResult::kNotSupported;
  }
  reason = ErrorText(error);
  return dosfs::CommitResult::kFailed;
}

bool WindowsSystem::Stamp(SystemHandle handle, dosfs::FileStamp& stamp) {
  auto found = stamps_.find(handle);
  if (found == stamps_.end()) return false;
  stamp = found->second;
  return true;
}

bool WindowsSystem::Close(SystemHandle handle, std::string& reason) {
  stamps_.erase(handle);
  if (::CloseHandle(AsHandle(handle))) return true;
  reason = ErrorText(::GetLastError());
  return false;
}

bool WindowsSystem::Rename(const std::string& from, const std::string& to, std::string& reason) {
  // Without MOVEFILE_REPLACE_EXISTING a name that is taken is refused; a
  // link is moved as the link. Write-through: the move is on the disk when
  // the call returns, where the file system can tell (CommitFolder does the
  // rest).
  const std::wstring api_from = ApiPath(from);
  const std::wstring api_to = ApiPath(to);
  const DWORD error = WhileHeld(api_from, [&] {
    return ::MoveFileExW(api_from.c_str(), api_to.c_str(), MOVEFILE_WRITE_THROUGH);
  });
  if (error == 0) return true;
  reason = ErrorText(error);
  return false;
}

bool WindowsSystem::Remove(const std::string& path, std::string& reason) {
  std::wstring api_path = ApiPath(path);
  // A link to a folder is a folder entry to Windows: RemoveDirectory takes
  // the link away and leaves what it leads to.
  DWORD attributes = ::GetFileAttributesW(api_path.c_str());
  bool folder_link = attributes != INVALID_FILE_ATTRIBUTES &&
                     (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                     (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const DWORD error = WhileHeld(api_path, [&] {
    return folder_link ? ::RemoveDirectoryW(api_path.c_str()) : ::DeleteFileW(api_path.c_str());
  });
  if (error == 0) return true;
  reason = ErrorText(error);
  return false;
}

host::LockResult WindowsSystem::Lock(const std::string& path, bool wait, std::string& reason) {
  std::optional<host::Identity> identity = Identify(path);
  if (!identity) {
    reason = ErrorText(::GetLastError());
    return host::LockResult::kFailed;
  }
  const std::wstring name = LockName(*identity);
  DriveLock& lock = locks_[name];
  if (lock.held) return host::LockResult::kLocked;
  if (lock.mutex == nullptr) lock.mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
  if (lock.mutex == nullptr) {
    reason = ErrorText(::GetLastError());
    locks_.erase(name);
    return host::LockResult::kFailed;
  }
  // The wait ends early for an interrupt, unless one is being acted on.
  HANDLE waits[2] = {lock.mutex, InterruptEvent()};
  DWORD state = wait ? ::WaitForMultipleObjects(InterruptPending() ? 1 : 2, waits, FALSE,
                                                kLockWaitMilliseconds)
                     : ::WaitForSingleObject(lock.mutex, 0);
  // An abandoned mutex was held by a program that ended without letting it
  // go: the lock is this program's now, and the floppy is tidied as usual.
  if (state == WAIT_OBJECT_0 || state == WAIT_ABANDONED) {
    lock.held = true;
    return host::LockResult::kLocked;
  }
  if (state == WAIT_TIMEOUT || state == WAIT_OBJECT_0 + 1) return host::LockResult::kHeld;
  reason = ErrorText(::GetLastError());
  ::CloseHandle(lock.mutex);
  locks_.erase(name);
  return host::LockResult::kFailed;
}

std::string WindowsSystem::ReasonFor(host::Trouble trouble) const {
  switch (trouble) {
    case host::Trouble::kNoSuchFile: return ErrorText(ERROR_FILE_NOT_FOUND);
    case host::Trouble::kNoFolder: return ErrorText(ERROR_PATH_NOT_FOUND);
    case host::Trouble::kNameTaken: return ErrorText(ERROR_ALREADY_EXISTS);
    case host::Trouble::kOtherDrive: return ErrorText(ERROR_NOT_SAME_DEVICE);
    case host::Trouble::kNoRoom: break;
  }
  return ErrorText(ERROR_DISK_FULL);
}

host::LocalTime WindowsSystem::Now() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

host::ProcessMark WindowsSystem::ThisProcess() { return ThisProcessMark(); }

bool WindowsSystem::StillRuns(const host::ProcessMark& mark) { return ProcessStillRuns(mark); }

void WindowsSystem::Pause(int milliseconds) {
  const DWORD wait = milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0;
  // An interrupt ends the pause, as it ends a wait for a lock, unless one
  // is being acted on already: its event stays signalled then.
  if (InterruptPending()) {
    ::Sleep(wait);
  } else {
    ::WaitForSingleObject(InterruptEvent(), wait);
  }
}

// Both standard streams end their lines as Windows text does.
void WindowsSystem::WriteErrorLine(const std::string& line) {
  WriteText(::GetStdHandle(STD_ERROR_HANDLE), WithCrLf(line + "\n"));
}

bool WindowsSystem::WriteStandardOutput(const std::string& text) {
  return WriteText(::GetStdHandle(STD_OUTPUT_HANDLE), WithCrLf(text));
}

void WindowsSystem::CatchInterrupts() { CatchConsoleControls(); }

bool WindowsSystem::InterruptPending() { return windows::InterruptPending(); }

void WindowsSystem::ExitAfterInterrupt() { EndAfterInterrupt(); }

void WindowsSystem::Exit(int status) {
  // An interrupt that came while the end was under way ends the process
  // once the cleanup is done, as any interrupt does.
  if (InterruptPending()) EndAfterInterrupt();
  std::exit(status);
}

}  // namespace windows

host::HostSystem& host::DefaultSystem() {
  static windows::WindowsSystem system;
  return system;
}
