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

void WriteErrorLine(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

}  // namespace

PosixDosFiles::PosixDosFiles(host::DriveMap drives)
    : DosFiles(dosfs::Sizes{}), records_(std::move(drives), WriteErrorLine, ErrorText(ENOENT)) {}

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

void PosixDosFiles::NoteHandleFailure(Handle handle, int error) {
  records_.NoteHandleFailure(handle, ErrorText(error));
}

Handle PosixDosFiles::OpenExisting(std::string_view path) {
  ActOnInterrupt();
  host::HostName name;
  if (!records_.Resolve(path, name)) return kNoHandle;
  // Without waiting: a FIFO would otherwise hold the open until a writer
  // came. A regular file, all that is kept, reads alike either way.
  int fd = OpenAnyLength(name.path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    records_.NoteFailure(path, name.path, ErrorText(errno));
    return kNoHandle;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    records_.NoteFailure(path, name.path, "not a regular file");
    return kNoHandle;
  }
  records_.Opened(fd, path, name.path);
  return fd;
}

Handle PosixDosFiles::CreateReplacement(std::string_view path, std::string_view temporary) {
  ActOnInterrupt();
  host::HostName name, fresh;
  if (!records_.Resolve(path, name)) return kNoHandle;
  const std::string& host_path = name.path;
  struct stat old = {};
  bool keep_mode = false;
  if (name.status == host::HostName::Status::kExists &&
      StatAnyLength(host_path, &old, false) == 0 && !S_ISLNK(old.st_mode)) {
    // A link is replaced as an entry; anything else must be a writable file.
    if (!S_ISREG(old.st_mode)) {
      records_.NoteFailure(path, host_path, "not a regular file");
      return kNoHandle;
    }
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      records_.NoteFailure(path, host_path, "the file is read-only");
      return kNoHandle;
    }
    keep_mode = true;
  }
  if (!records_.Resolve(temporary, fresh)) {
    records_.NoteFailure(path, fresh.path, records_.ReasonFor(temporary));
    return kNoHandle;
  }
  int fd = OpenAnyLength(fresh.path,
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    records_.NoteFailure(path, fresh.path, ErrorText(errno));
    return kNoHandle;
  }
  records_.Added(fresh);
  if (keep_mode) {
    if (::geteuid() == 0) [[maybe_unused]] int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    ::fchmod(fd, old.st_mode & 07777);
  }
  records_.Opened(fd, path, fresh.path);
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
  records_.Closed(handle);
  return closed;
}

bool PosixDosFiles::Exists(std::string_view path) {
  ActOnInterrupt();
  host::HostName name;
  return records_.Resolve(path, name) && name.status == host::HostName::Status::kExists;
}

bool PosixDosFiles::Rename(std::string_view from, std::string_view to) {
  ActOnInterrupt();
  using Status = host::HostName::Status;
  host::HostName source, target;
  if (!records_.Resolve(from, source) || !records_.Resolve(to, target)) return false;
  int error = source.status != Status::kExists ? ENOENT : target.status == Status::kExists ? EEXIST : 0;
  if (error == 0 && RenameAnyLength(source.path, target.path, /*replace=*/false) != 0) error = errno;
  if (error == 0) {
    records_.Removed(source);
    records_.Added(target);
    return true;
  }
  records_.NoteFailure(from, source.path, ErrorText(error));
  records_.NoteFailure(to, target.path, ErrorText(error));
  return false;
}

bool PosixDosFiles::Remove(std::string_view path) {
  ActOnInterrupt();
  host::HostName name;
  if (!records_.Resolve(path, name) || name.status != host::HostName::Status::kExists) return false;
  if (UnlinkAnyLength(name.path) == 0) {
    records_.Removed(name);
    return true;
  }
  records_.NoteFailure(path, name.path, ErrorText(errno));
  return false;
}

bool PosixDosFiles::LockDrive(char drive) {
  ActOnInterrupt();
  auto folder = records_.drives().folders.find(drive);
  if (folder == records_.drives().folders.end()) return false;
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
  records_.Explain(what, path);
}

void PosixDosFiles::Terminate(int status) { std::exit(status); }

}  // namespace posix
