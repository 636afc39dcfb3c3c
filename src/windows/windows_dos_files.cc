#include "windows/windows_dos_files.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <iterator>

#include "dosfs/dos_path.h"
#include "host/host_names.h"
#include "windows/windows_paths.h"
#include "windows/windows_text.h"

namespace windows {

namespace {

using dosfs::Handle;
using dosfs::kNoHandle;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The attributes a new file takes over from the one it replaces: those a
// file can be given when it is created.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A console read asks for at most this much: older consoles refuse reads
// larger than their 64 KB heap.
constexpr std::size_t kConsoleReadLimit = 16 * 1024;

bool IsConsole(Handle handle) {
  return handle == dosfs::kStandardInput || handle == dosfs::kStandardOutput;
}

// A read that fails this way has met the end: of a file, or of a pipe whose
// writer has gone.
bool IsEndOfInput(DWORD error) { return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF; }

DWORD Chunk(std::size_t size) { return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)); }

void WriteErrorLine(const std::string& line) { WriteStandardError(line + "\n"); }

}  // namespace

WindowsDosFiles::WindowsDosFiles(host::DriveMap drives)
    : DosFiles(dosfs::Sizes{}),
      records_(std::move(drives), WriteErrorLine, ErrorText(ERROR_PATH_NOT_FOUND)) {}

WindowsDosFiles::~WindowsDosFiles() {
  for (auto& [number, file] : open_files_) ::CloseHandle(file);
  if (drive_lock_ != nullptr) {
    ::ReleaseMutex(drive_lock_);
    ::CloseHandle(drive_lock_);
  }
}

void WindowsDosFiles::ActOnInterrupt() {
  if (!InterruptPending() || cleaning_up_) return;
  cleaning_up_ = true;
  if (cleanup_ != nullptr) cleanup_->CleanUpAfterInterrupt();
  EndAfterInterrupt();
}

void WindowsDosFiles::NoteHandleFailure(Handle handle, unsigned long error) {
  records_.NoteHandleFailure(handle, ErrorText(error));
}

void* WindowsDosFiles::HostHandle(Handle handle) const {
  if (handle == dosfs::kStandardInput) return ::GetStdHandle(STD_INPUT_HANDLE);
  if (handle == dosfs::kStandardOutput) return ::GetStdHandle(STD_OUTPUT_HANDLE);
  auto open = open_files_.find(handle);
  return open != open_files_.end() ? open->second : INVALID_HANDLE_VALUE;
}

Handle WindowsDosFiles::OpenExisting(std::string_view path) {
  ActOnInterrupt();
  host::HostName name;
  if (!records_.Resolve(path, name)) return kNoHandle;
  const std::string& host_path = name.path;
  HANDLE file = ::CreateFileW(ApiPath(host_path).c_str(), GENERIC_READ, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    // A folder refuses to open as a file: say what it is, not "access denied".
    FileIdentity identity;
    bool folder = error == ERROR_ACCESS_DENIED && IdentifyFile(host_path, identity) && identity.folder;
    records_.NoteFailure(path, host_path, folder ? "not a regular file" : ErrorText(error));
    return kNoHandle;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(file);
    records_.NoteFailure(path, host_path, "not a regular file");
    return kNoHandle;
  }
  Handle handle = next_handle_++;
  open_files_[handle] = file;
  records_.Opened(handle, path, host_path);
  return handle;
}

bool WindowsDosFiles::CheckReplaceable(std::string_view path, const std::string& host_path,
                                       Replaced& found) {
  // Delete access is what putting the new file in its place takes: a file
  // that another program holds open without letting it be deleted, or a
  // write-protected drive, refuses it already here. The entry itself is
  // opened, not what a link leads to.
  HANDLE entry = ::CreateFileW(ApiPath(host_path).c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll,
                               nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (entry == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return true;  // nothing there to check
    records_.NoteFailure(path, host_path, ErrorText(error));
    return false;
  }
  found.exists = true;
  DWORD type = ::GetFileType(entry);
  FILE_ATTRIBUTE_TAG_INFO info = {};
  bool known = ::GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &info, sizeof info);
  DWORD error = known ? 0 : ::GetLastError();
  ::CloseHandle(entry);
  bool link = known && (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
              IsReparseTagNameSurrogate(info.ReparseTag);
  if (link) return true;  // replaced as an entry, whatever it leads to
  if (type != FILE_TYPE_DISK || (known && (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
    records_.NoteFailure(path, host_path, "not a regular file");
    return false;
  }
  if (!known) {
    records_.NoteFailure(path, host_path, ErrorText(error));
    return false;
  }
  if ((info.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    records_.NoteFailure(path, host_path, "the file is read-only");
    return false;
  }
  found.attributes_kept = info.FileAttributes & kKeptAttributes;
  return true;
}

Handle WindowsDosFiles::CreateReplacement(std::string_view path, std::string_view temporary) {
  ActOnInterrupt();
  host::HostName name, fresh;
  if (!records_.Resolve(path, name)) return kNoHandle;
  Replaced found;
  if (!CheckReplaceable(path, name.path, found)) return kNoHandle;
  if (!records_.Resolve(temporary, fresh)) {
    records_.NoteFailure(path, fresh.path, records_.ReasonFor(temporary));
    return kNoHandle;
  }
  const std::string& temporary_path = fresh.path;
  DWORD attributes = found.attributes_kept != 0 ? found.attributes_kept : FILE_ATTRIBUTE_NORMAL;
  // Others may read it meanwhile, and it can be removed while it is open.
  HANDLE file = ::CreateFileW(ApiPath(temporary_path).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, attributes,
                              nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    records_.NoteFailure(path, temporary_path, ErrorText(::GetLastError()));
    return kNoHandle;
  }
  records_.Added(fresh);
  Handle handle = next_handle_++;
  open_files_[handle] = file;
  records_.Opened(handle, path, temporary_path);
  return handle;
}

bool WindowsDosFiles::MayWait(void* handle) const { return ::GetFileType(handle) != FILE_TYPE_DISK; }

ConsoleTransfers::Result WindowsDosFiles::TransferConsole(bool write, void* handle, char* data,
                                                          std::size_t size) {
  if (console_transfers_ == nullptr) console_transfers_ = std::make_unique<ConsoleTransfers>();
  ConsoleTransfers::Result result;
  if (!console_transfers_->Start(write, handle, data, Chunk(size))) {
    result.done = write ? ::WriteFile(handle, data, Chunk(size), &result.count, nullptr)
                        : ::ReadFile(handle, data, Chunk(size), &result.count, nullptr);
    result.error = result.done ? 0 : ::GetLastError();
    return result;
  }
  while (!console_transfers_->Finish(!cleaning_up_, result)) ActOnInterrupt();
  return result;
}

long WindowsDosFiles::Read(Handle handle, char* data, std::size_t size) {
  ActOnInterrupt();
  HANDLE file = HostHandle(handle);
  if (handle == dosfs::kStandardInput && MayWait(file)) return ReadStandardInput(data, size);
  DWORD count = 0;
  if (::ReadFile(file, data, Chunk(size), &count, nullptr)) return static_cast<long>(count);
  DWORD error = ::GetLastError();
  if (IsEndOfInput(error)) return 0;
  NoteHandleFailure(handle, error);
  return -1;
}

long WindowsDosFiles::ReadStandardInput(char* data, std::size_t size) {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  bool console_window = ::GetConsoleMode(input, &mode);
  if (console_window) size = std::min(size, kConsoleReadLimit);
  ConsoleTransfers::Result result = TransferConsole(false, input, data, size);
  if (result.done && result.count > 0) return static_cast<long>(result.count);
  // Ctrl-C ends a console read early with nothing read, and Windows calls
  // the handler a moment later: give it that moment.
  if (console_window && (result.done || result.error == ERROR_OPERATION_ABORTED) &&
      ::WaitForSingleObject(InterruptEvent(), 100) == WAIT_OBJECT_0) {
    ActOnInterrupt();
  }
  return result.done || IsEndOfInput(result.error) ? 0 : -1;
}

std::size_t WindowsDosFiles::Write(Handle handle, const char* data, std::size_t size) {
  ActOnInterrupt();
  HANDLE file = HostHandle(handle);
  bool console = handle == dosfs::kStandardOutput && MayWait(file);
  std::size_t done = 0;
  while (done < size) {
    ConsoleTransfers::Result result;
    char* rest = const_cast<char*>(data + done);  // only read: the call is shared with ReadFile
    if (console) {
      result = TransferConsole(true, file, rest, size - done);
    } else {
      result.done = ::WriteFile(file, rest, Chunk(size - done), &result.count, nullptr);
      result.error = result.done ? 0 : ::GetLastError();
    }
    done += result.count;
    if (!result.done || result.count == 0) {
      NoteHandleFailure(handle, result.done ? ERROR_DISK_FULL : result.error);  // none taken: full
      break;
    }
  }
  return done;
}

dosfs::CommitResult WindowsDosFiles::Commit(Handle handle) {
  ActOnInterrupt();
  HANDLE file = HostHandle(handle);
  // Only disk files are committed: flushing a pipe would wait until its
  // reader has read everything, and devices have nothing to flush.
  if (::GetFileType(file) != FILE_TYPE_DISK) return dosfs::CommitResult::kNotSupported;
  if (::FlushFileBuffers(file)) return dosfs::CommitResult::kDone;
  DWORD error = ::GetLastError();
  if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED) {
    return dosfs::CommitResult::kNotSupported;
  }
  NoteHandleFailure(handle, error);
  return dosfs::CommitResult::kFailed;
}

bool WindowsDosFiles::Close(Handle handle) {
  auto open = open_files_.find(handle);
  if (open == open_files_.end()) return IsConsole(handle);  // the console stays open
  bool closed = ::CloseHandle(open->second);
  if (!closed) NoteHandleFailure(handle, ::GetLastError());
  open_files_.erase(open);
  records_.Closed(handle);
  return closed;
}

bool WindowsDosFiles::Exists(std::string_view path) {
  ActOnInterrupt();
  host::HostName name;
  return records_.Resolve(path, name) && name.status == host::HostName::Status::kExists;
}

bool WindowsDosFiles::Rename(std::string_view from, std::string_view to) {
  ActOnInterrupt();
  using Status = host::HostName::Status;
  host::HostName source, target;
  if (!records_.Resolve(from, source) || !records_.Resolve(to, target)) return false;
  const std::string& from_path = source.path;
  const std::string& to_path = target.path;
  DWORD error = source.status != Status::kExists   ? ERROR_FILE_NOT_FOUND
                : target.status == Status::kExists ? ERROR_ALREADY_EXISTS
                                                   : 0;
  // Without MOVEFILE_REPLACE_EXISTING a name that is taken is refused; a
  // link is moved as the link.
  if (error == 0 && !::MoveFileExW(ApiPath(from_path).c_str(), ApiPath(to_path).c_str(), 0)) {
    error = ::GetLastError();
  }
  if (error == 0) {
    records_.Removed(source);
    records_.Added(target);
    return true;
  }
  records_.NoteFailure(from, from_path, ErrorText(error));
  records_.NoteFailure(to, to_path, ErrorText(error));
  return false;
}

bool WindowsDosFiles::Remove(std::string_view path) {
  ActOnInterrupt();
  host::HostName name;
  if (!records_.Resolve(path, name) || name.status != host::HostName::Status::kExists) return false;
  const std::string& host_path = name.path;
  std::wstring api_path = ApiPath(host_path);
  // A link to a folder is a folder entry to Windows: RemoveDirectory takes
  // the link away and leaves what it leads to.
  DWORD attributes = ::GetFileAttributesW(api_path.c_str());
  bool folder_link = attributes != INVALID_FILE_ATTRIBUTES &&
                     (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                     (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (folder_link ? ::RemoveDirectoryW(api_path.c_str()) : ::DeleteFileW(api_path.c_str())) {
    records_.Removed(name);
    return true;
  }
  records_.NoteFailure(path, host_path, ErrorText(::GetLastError()));
  return false;
}

bool WindowsDosFiles::LockDrive(char drive) {
  ActOnInterrupt();
  auto folder = records_.drives().folders.find(drive);
  if (folder == records_.drives().folders.end()) return false;
  if (drive_lock_ != nullptr) return drive == locked_drive_;  // one lock, the floppy's
  // The lock is a mutex named after the folder's identity, whatever path
  // leads to it; it goes with the program and leaves no file behind.
  FileIdentity identity;
  if (!IdentifyFile(folder->second, identity) || !identity.folder) return false;
  wchar_t name[80];
  std::swprintf(name, std::size(name), L"Global\\startwright-drive-%08lx-%016llx",
                static_cast<unsigned long>(identity.volume_serial),
                static_cast<unsigned long long>(identity.file_index));
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) return false;
  DWORD state = ::WaitForSingleObject(mutex, 0);
  if (state == WAIT_TIMEOUT) {
    WriteStandardError(std::string("startwright: waiting for another startwright to finish with drive ") +
                       drive + ": (" + folder->second + ")\n");
    HANDLE waits[2] = {mutex, InterruptEvent()};
    while ((state = ::WaitForMultipleObjects(cleaning_up_ ? 1 : 2, waits, FALSE, INFINITE)) ==
           WAIT_OBJECT_0 + 1) {
      ActOnInterrupt();
    }
  }
  // An abandoned mutex was held by a program that ended without letting it
  // go: the lock is this program's now, and the floppy is tidied as usual.
  if (state != WAIT_OBJECT_0 && state != WAIT_ABANDONED) {
    ::CloseHandle(mutex);
    return false;
  }
  drive_lock_ = mutex;
  locked_drive_ = drive;
  return true;
}

void WindowsDosFiles::ExplainFailure(dosfs::Failure what, std::string_view path) {
  records_.Explain(what, path);
}

void WindowsDosFiles::Terminate(int status) { std::exit(status); }

}  // namespace windows
