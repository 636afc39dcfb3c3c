#include "posix/posix_dos_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dosfs/dos_path.h"
#include "host/host_names.h"
#include "posix/long_paths.h"

namespace posix {

namespace {

using dosfs::Handle;
using dosfs::kNoHandle;

volatile std::sig_atomic_t g_interrupt = 0;
int g_wake_up[2] = {-1, -1};  // written by the signal handler, so that a wait ends

void NoteInterrupt(int signal_number) {
  g_interrupt = signal_number;
  if (g_wake_up[1] >= 0) {
    int saved = errno;
    [[maybe_unused]] ssize_t ignored = ::write(g_wake_up[1], "!", 1);
    errno = saved;
  }
}

bool IsConsole(Handle handle) {
  return handle == dosfs::kStandardInput || handle == dosfs::kStandardOutput;
}

std::string ErrorText(int error) { return std::strerror(error); }

const char* Verb(dosfs::Failure what) {
  switch (what) {
    case dosfs::Failure::kOpen: return "open";
    case dosfs::Failure::kRead: return "read";
    case dosfs::Failure::kWrite: return "write";
    case dosfs::Failure::kMemory: break;
  }
  return "use";
}

}  // namespace

PosixDosFiles::PosixDosFiles(host::DriveMap drives)
    : DosFiles(dosfs::Sizes{}), drives_(std::move(drives)) {}

void PosixDosFiles::CatchSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  if (::pipe(g_wake_up) == 0) {
    for (int fd : g_wake_up) {
      ::fcntl(fd, F_SETFL, O_NONBLOCK);
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  struct sigaction action = {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a blocked call returns, and the interrupt is acted on
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
}

void PosixDosFiles::ActOnInterrupt() {
  int signal_number = g_interrupt;
  if (signal_number == 0 || cleaning_up_) return;
  cleaning_up_ = true;
  if (cleanup_ != nullptr) cleanup_->CleanUpAfterInterrupt();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
  ::_exit(128 + signal_number);
}

void PosixDosFiles::WaitFor(int fd, short events) {
  pollfd waits[2] = {{fd, events, 0}, {g_wake_up[0], POLLIN, 0}};
  while (::poll(waits, g_wake_up[0] >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) ActOnInterrupt();
  ActOnInterrupt();
}

bool PosixDosFiles::Resolve(std::string_view path, host::HostName& name) {
  using Status = host::HostName::Status;
  name = host::FindHostName(drives_, path, listings_);
  if (!name.also_matching.empty()) NoteAmbiguity(path, name);
  switch (name.status) {
    case Status::kExists:
    case Status::kAbsent:
      return true;
    case Status::kNoFolder:
      NoteFailure(path, name.path, ErrorText(ENOENT));
      return false;
    case Status::kNoDrive:
      break;
  }
  NoteFailure(path, "", "no such drive or file name");
  return false;
}

void PosixDosFiles::NoteAmbiguity(std::string_view path, const host::HostName& name) {
  bool& noted = ambiguity_noted_[dosfs::UpperCaseName(path)];
  if (noted) return;
  noted = true;
  std::string others;
  for (const std::string& other : name.also_matching) others += (others.empty() ? "" : ", ") + other;
  std::fprintf(stderr, "startwright: %.*s matches more than one file; using %s, not %s\n",
               static_cast<int>(path.size()), path.data(), name.path.c_str(), others.c_str());
}

void PosixDosFiles::NoteFailure(std::string_view dos_path, const std::string& host_path,
                                std::string text) {
  failures_[dosfs::UpperCaseName(dos_path)] = Reason{host_path, std::move(text)};
}

void PosixDosFiles::NoteHandleFailure(Handle handle, int error) {
  auto open = open_files_.find(handle);
  if (open != open_files_.end()) NoteFailure(open->second.dos_path, open->second.host_path, ErrorText(error));
}

Handle PosixDosFiles::OpenExisting(std::string_view path) {
  ActOnInterrupt();
  host::HostName name;
  if (!Resolve(path, name)) return kNoHandle;
  // Without waiting: a FIFO would otherwise hold the open until a writer
  // came. A regular file, all that is kept, reads alike either way.
  int fd = OpenAnyLength(name.path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    NoteFailure(path, name.path, ErrorText(errno));
    return kNoHandle;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    NoteFailure(path, name.path, "not a regular file");
    return kNoHandle;
  }
  open_files_[fd] = OpenFile{std::string(path), name.path};
  return fd;
}

Handle PosixDosFiles::CreateReplacement(std::string_view path, std::string_view temporary) {
  ActOnInterrupt();
  host::HostName name, fresh;
  if (!Resolve(path, name)) return kNoHandle;
  const std::string& host_path = name.path;
  struct stat old = {};
  bool keep_mode = false;
  if (name.status == host::HostName::Status::kExists &&
      StatAnyLength(host_path, &old, false) == 0 && !S_ISLNK(old.st_mode)) {
    // A link is replaced as an entry; anything else must be a writable file.
    if (!S_ISREG(old.st_mode)) {
      NoteFailure(path, host_path, "not a regular file");
      return kNoHandle;
    }
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      NoteFailure(path, host_path, "the file is read-only");
      return kNoHandle;
    }
    keep_mode = true;
  }
  if (!Resolve(temporary, fresh)) {
    NoteFailure(path, fresh.path, failures_[dosfs::UpperCaseName(temporary)].text);
    return kNoHandle;
  }
  int fd = OpenAnyLength(fresh.path,
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    NoteFailure(path, fresh.path, ErrorText(errno));
    return kNoHandle;
  }
  listings_.Added(fresh.folder, fresh.name);
  if (keep_mode) {
    if (::geteuid() == 0) [[maybe_unused]] int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    ::fchmod(fd, old.st_mode & 07777);
  }
  open_files_[fd] = OpenFile{std::string(path), fresh.path};
  return fd;
}

long PosixDosFiles::Read(Handle handle, char* data, std::size_t size) {
  ActOnInterrupt();
  for (;;) {
    if (IsConsole(handle)) WaitFor(handle, POLLIN);
    ssize_t count = ::read(handle, data, size);
    if (count >= 0) return static_cast<long>(count);
    if (errno == EINTR) {
      ActOnInterrupt();
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A console handed over without blocking answers "try again": wait.
      WaitFor(handle, POLLIN);
    } else {
      NoteHandleFailure(handle, errno);
      return -1;
    }
  }
}

std::size_t PosixDosFiles::Write(Handle handle, const char* data, std::size_t size) {
  ActOnInterrupt();
  std::size_t done = 0;
  while (done < size) {
    ssize_t count = ::write(handle, data + done, size - done);
    if (count > 0) {
      done += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      ActOnInterrupt();
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      WaitFor(handle, POLLOUT);
    } else {
      NoteHandleFailure(handle, count < 0 ? errno : ENOSPC);
      break;
    }
  }
  return done;
}

dosfs::CommitResult PosixDosFiles::Commit(Handle handle) {
  ActOnInterrupt();
  if (::fsync(handle) == 0) return dosfs::CommitResult::kDone;
  if (errno == EINVAL || errno == EROFS || errno == ENOTSUP || errno == EOPNOTSUPP) {
    return dosfs::CommitResult::kNotSupported;
  }
  NoteHandleFailure(handle, errno);
  return dosfs::CommitResult::kFailed;
}

bool PosixDosFiles::Close(Handle handle) {
  // After a failed close the descriptor is released all the same on Linux,
  // so it is never retried.
  bool closed = ::close(handle) == 0 || errno == EINTR;
  if (!closed) NoteHandleFailure(handle, errno);
  open_files_.erase(handle);
  return closed;
}

bool PosixDosFiles::Exists(std::string_view path) {
  ActOnInterrupt();
  host::HostName name;
  return Resolve(path, name) && name.status == host::HostName::Status::kExists;
}

bool PosixDosFiles::Rename(std::string_view from, std::string_view to) {
  ActOnInterrupt();
  using Status = host::HostName::Status;
  host::HostName source, target;
  if (!Resolve(from, source) || !Resolve(to, target)) return false;
  int error = source.status != Status::kExists ? ENOENT : target.status == Status::kExists ? EEXIST : 0;
  if (error == 0 && RenameAnyLength(source.path, target.path, /*replace=*/false) != 0) error = errno;
  if (error == 0) {
    listings_.Removed(source.folder, source.name);
    listings_.Added(target.folder, target.name);
    return true;
  }
  NoteFailure(from, source.path, ErrorText(error));
  NoteFailure(to, target.path, ErrorText(error));
  return false;
}

bool PosixDosFiles::Remove(std::string_view path) {
  ActOnInterrupt();
  host::HostName name;
  if (!Resolve(path, name) || name.status != host::HostName::Status::kExists) return false;
  if (UnlinkAnyLength(name.path) == 0) {
    listings_.Removed(name.folder, name.name);
    return true;
  }
  NoteFailure(path, name.path, ErrorText(errno));
  return false;
}

bool PosixDosFiles::LockDrive(char drive) {
  ActOnInterrupt();
  auto folder = drives_.folders.find(drive);
  if (folder == drives_.folders.end()) return false;
  // The descriptor stays open, and the lock held, until the program ends.
  int fd = OpenAnyLength(folder->second, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK) {
    ::close(fd);
    return false;
  }
  std::fprintf(stderr, "startwright: waiting for another startwright to finish with drive %c: (%s)\n",
               drive, folder->second.c_str());
  for (;;) {
    // Polled rather than blocked on, so that an interrupt is acted on at once.
    pollfd wake = {g_wake_up[0], POLLIN, 0};
    ::poll(&wake, g_wake_up[0] >= 0 ? 1 : 0, 50);
    ActOnInterrupt();
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      ::close(fd);
      return false;
    }
  }
}

void PosixDosFiles::ExplainFailure(dosfs::Failure what, std::string_view path) {
  std::string dos_path(path);
  if (what == dosfs::Failure::kMemory) {
    std::fprintf(stderr, "startwright: not enough memory for %s\n", dos_path.c_str());
    return;
  }
  auto found = failures_.find(dosfs::UpperCaseName(path));
  std::string host_path = found != failures_.end() ? found->second.host_path : "";
  std::string reason = found != failures_.end() ? found->second.text : "failed";
  if (host_path.empty()) {
    std::fprintf(stderr, "startwright: cannot %s %s: %s\n", Verb(what), dos_path.c_str(),
                 reason.c_str());
  } else {
    std::fprintf(stderr, "startwright: cannot %s %s (%s): %s\n", Verb(what), dos_path.c_str(),
                 host_path.c_str(), reason.c_str());
  }
}

void PosixDosFiles::Terminate(int status) { std::exit(status); }

}  // namespace posix
