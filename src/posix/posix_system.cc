#include "posix/posix_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <vector>

#include "posix/long_paths.h"

namespace posix {

namespace {

using host::SystemHandle;

volatile std::sig_atomic_t g_interrupt = 0;
int g_wake_up[2] = {-1, -1};  // written by the signal handler, so that a wait ends

void NoteInterrupt(int signal_number) {
  // The first interrupt is the one the program ends by.
  if (g_interrupt == 0) g_interrupt = signal_number;
  if (g_wake_up[1] >= 0) {
    int saved = errno;
    [[maybe_unused]] ssize_t ignored = ::write(g_wake_up[1], "!", 1);
    errno = saved;
  }
}

std::string ErrorText(int error) { return std::strerror(error); }

int Descriptor(SystemHandle handle) { return static_cast<int>(handle); }

// The start of a small file the system makes up as it is read (/proc):
// read 4 KB at a time until it has `most` bytes or the end. Plain reads, so
// that no stream and no locale are set up for a few bytes.
std::string TextOf(const std::string& path, std::size_t most = std::string::npos) {
  std::string text;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char chunk[4096];
  while (text.size() < most) {
    ssize_t count = ::read(fd, chunk, sizeof chunk);
    if (count <= 0) break;
    text.append(chunk, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return text;
}

std::string FirstLineOf(const char* path) {
  std::string text = TextOf(path, 1);
  return text.substr(0, text.find('\n'));
}

// What /proc tells of a process: its state letter and when it started (in
// clock ticks after the boot); the state is 0 where the process is not there.
struct ProcessStat {
  char state = 0;
  std::string start;
};

ProcessStat StatOf(const std::string& pid) {
  // The line is far shorter than a read: one is enough.
  const std::string text = TextOf("/proc/" + pid + "/stat", 1);
  // The name in parentheses may hold anything; the fields after it are
  // plain, separated by blanks: the state is the third, the start the 22nd.
  std::size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return {};
  std::vector<std::string_view> fields;
  const std::string_view rest = std::string_view(text).substr(name_end + 1);
  for (std::size_t at = 0; fields.size() < 20;) {
    at = rest.find_first_not_of(" \t\n", at);
    if (at == std::string_view::npos) break;
    std::size_t end = std::min(rest.find_first_of(" \t\n", at), rest.size());
    fields.push_back(rest.substr(at, end - at));
    at = end;
  }
  if (fields.size() < 20 || fields[0].size() != 1) return {};
  return {fields[0][0], std::string(fields[19])};
}

}  // namespace

std::string PosixSystem::JoinPath(const std::string& folder, const std::string& name) const {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string PosixSystem::FolderOf(const std::string& path) const {
  std::size_t last = path.find_last_of('/');
  if (last == std::string::npos) return ".";
  return last == 0 ? "/" : path.substr(0, last);
}

std::string PosixSystem::RunningProgramPath(const char* argv0) const {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return self.string();
  if (argv0 == nullptr || std::string_view(argv0).find('/') == std::string_view::npos) return "";
  std::filesystem::path given = std::filesystem::absolute(argv0, error);
  return error ? "" : given.lexically_normal().string();
}

std::optional<host::Identity> PosixSystem::Identify(const std::string& path) {
  struct stat info;
  if (StatAnyLength(path, &info, true) != 0) return std::nullopt;
  return host::Identity{S_ISDIR(info.st_mode), static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

bool PosixSystem::PathExists(const std::string& path) {
  struct stat info;
  return StatAnyLength(path, &info, true) == 0;
}

std::optional<std::vector<std::string>> PosixSystem::ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  int fd = OpenAnyLength(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#if defined(__linux__) && defined(__GLIBC__)
  // Read straight from the descriptor: a listing through the C library's
  // stream would ask the system three more things about it first.
  if (fd < 0) return std::nullopt;
  alignas(dirent64) char buffer[32768];
  for (;;) {
    ssize_t filled = ::getdents64(fd, buffer, sizeof buffer);
    if (filled <= 0) {
      ::close(fd);
      if (filled < 0) return std::nullopt;
      return names;
    }
    for (ssize_t at = 0; at < filled;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
      at += entry->d_reclen;
    }
  }
#endif
  DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
  if (listing == nullptr) {
    if (fd >= 0) ::close(fd);
    return std::nullopt;
  }
  while (const dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(listing);
  return names;
}

bool PosixSystem::Inspect(const std::string& path, host::Entry& entry, std::string& reason) {
  static_cast<void>(reason);  // what cannot be looked at is taken for nothing there
  using Kind = host::Entry::Kind;
  struct stat info;
  entry = {};
  if (StatAnyLength(path, &info, false) != 0) return true;
  if (S_ISLNK(info.st_mode)) {
    entry.kind = Kind::kLink;
  } else if (S_ISDIR(info.st_mode)) {
    entry.kind = Kind::kFolder;
  } else if (!S_ISREG(info.st_mode)) {
    entry.kind = Kind::kOther;
  } else {
    // A file with no write permission counts as read-only, as the DOS
    // attribute does.
    entry.kind = Kind::kFile;
    entry.read_only = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    entry.kept_mode = host::PosixMode{static_cast<std::uint32_t>(info.st_mode & 07777)};
    entry.owner = info.st_uid;
    entry.group = info.st_gid;
  }
  return true;
}

namespace {

// Opens the regular file at `path` with `flags`, without waiting: a FIFO
// would otherwise hold the open until the other end came. A regular file,
// all that is kept, reads and writes alike either way.
std::optional<int> OpenRegularFile(const std::string& path, int flags, struct stat& info,
                                   std::string& reason) {
  int fd = OpenAnyLength(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason = ErrorText(errno);
    return std::nullopt;
  }
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    reason = host::kNotARegularFile;
    return std::nullopt;
  }
  return fd;
}

}  // namespace

std::optional<SystemHandle> PosixSystem::OpenForReading(const std::string& path,
                                                        std::string& reason) {
  struct stat info;
  const std::optional<int> fd = OpenRegularFile(path, O_RDONLY, info, reason);
  if (!fd) return std::nullopt;
  dosfs::FileStamp& stamp = stamps_[*fd];
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.modified = static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000u +
                   static_cast<std::uint64_t>(info.st_mtim.tv_nsec);
  stamp.identity[0] = static_cast<std::uint64_t>(info.st_dev);
  stamp.identity[1] = static_cast<std::uint64_t>(info.st_ino);
  return *fd;
}

std::optional<SystemHandle> PosixSystem::OpenForUpdate(const std::string& path,
                                                       std::string& reason) {
  struct stat info;
  return OpenRegularFile(path, O_WRONLY | O_NOFOLLOW, info, reason);
}

std::optional<SystemHandle> PosixSystem::CreateExclusively(const std::string& path,
                                                           const host::Entry& replaced,
                                                           std::string& reason) {
  int fd = OpenAnyLength(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                         0666);
  if (fd < 0) {
    reason = ErrorText(errno);
    return std::nullopt;
  }
  if (replaced.kind == host::Entry::Kind::kFile) {
    if (::geteuid() == 0) {
      [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(replaced.owner),
                                              static_cast<gid_t>(replaced.group));
    }
    if (const auto* mode = std::get_if<host::PosixMode>(&replaced.kept_mode)) {
      ::fchmod(fd, static_cast<mode_t>(mode->bits));
    }
  }
  return fd;
}

bool PosixSystem::WaitFor(int fd, short events, bool interruptible) {
  pollfd waits[2] = {{fd, events, 0}, {g_wake_up[0], POLLIN, 0}};
  const nfds_t count = interruptible && g_wake_up[0] >= 0 ? 2 : 1;
  while (!(interruptible && g_interrupt != 0) && ::poll(waits, count, -1) < 0 && errno == EINTR) {
  }
  return !(interruptible && g_interrupt != 0);
}

long PosixSystem::Read(SystemHandle handle, char* data, std::size_t size, bool interruptible,
                       std::string& reason) {
  const int fd = Descriptor(handle);
  const bool console = fd == STDIN_FILENO || fd == STDOUT_FILENO;
  // The console is waited for first, so that an interrupt ends the wait.
  if (console && !WaitFor(fd, POLLIN, interruptible)) return host::kInterrupted;
  for (;;) {
    ssize_t count = ::read(fd, data, size);
    if (count >= 0) return static_cast<long>(count);
    if (errno == EINTR) return host::kInterrupted;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      reason = ErrorText(errno);
      return -1;
    }
    // A console handed over without blocking answers "try again": wait.
    if (!WaitFor(fd, POLLIN, interruptible)) return host::kInterrupted;
  }
}

long PosixSystem::Write(SystemHandle handle, const char* data, std::size_t size,
                        bool interruptible, std::string& reason) {
  const int fd = Descriptor(handle);
  for (;;) {
    ssize_t count = ::write(fd, data, size);
    if (count >= 0) return static_cast<long>(count);
    if (errno == EINTR) return host::kInterrupted;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      reason = ErrorText(errno);
      return -1;
    }
    if (!WaitFor(fd, POLLOUT, interruptible)) return host::kInterrupted;
  }
}

dosfs::CommitResult PosixSystem::Commit(SystemHandle handle, std::string& reason) {
  if (::fsync(Descriptor(handle)) == 0) return dosfs::CommitResult::kDone;
  if (errno == EINVAL || errno == EROFS || errno == ENOTSUP || errno == EOPNOTSUPP) {
    return dosfs::CommitResult::kNotSupported;
  }
  reason = ErrorText(errno);
  return dosfs::CommitResult::kFailed;
}

bool PosixSystem::Seek(SystemHandle handle, std::uint64_t offset, std::string& reason) {
  if (::lseek(Descriptor(handle), static_cast<off_t>(offset), SEEK_SET) >= 0) return true;
  reason = ErrorText(errno);
  return false;
}

dosfs::CommitResult PosixSystem::CommitFolder(const std::string& folder, std::string& reason) {
  // A folder's entries are committed by committing the folder itself,
  // through the descriptor that holds its lock where there is one.
  if (auto held = locks_.find(folder); held != locks_.end()) return Commit(held->second, reason);
  int fd = OpenAnyLength(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM) return dosfs::CommitResult::kNotSupported;
    reason = ErrorText(errno);
    return dosfs::CommitResult::kFailed;
  }
  dosfs::CommitResult result = Commit(fd, reason);
  ::close(fd);
  return result;
}

bool PosixSystem::Stamp(SystemHandle handle, dosfs::FileStamp& stamp) {
  auto found = stamps_.find(Descriptor(handle));
  if (found == stamps_.end()) return false;
  stamp = found->second;
  return true;
}

bool PosixSystem::Close(SystemHandle handle, std::string& reason) {
  stamps_.erase(Descriptor(handle));
  // After a failed close the descriptor is released all the same on Linux,
  // so it is never retried.
  if (::close(Descriptor(handle)) == 0 || errno == EINTR) return true;
  reason = ErrorText(errno);
  return false;
}

bool PosixSystem::Rename(const std::string& from, const std::string& to, std::string& reason) {
  if (RenameAnyLength(from, to, /*replace=*/false) == 0) return true;
  reason = ErrorText(errno);
  return false;
}

bool PosixSystem::Remove(const std::string& path, std::string& reason) {
  if (UnlinkAnyLength(path) == 0) return true;
  reason = ErrorText(errno);
  return false;
}

namespace {

// Whether another process holds a lock on any byte of the image, as an
// emulator holds the images it has attached.
bool LockedByAnother(int fd) {
#ifdef F_OFD_GETLK
  struct flock probe = {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &probe) == 0) return probe.l_type != F_UNLCK;
#endif
  struct flock classic = {};
  classic.l_type = F_WRLCK;
  classic.l_whence = SEEK_SET;
  return ::fcntl(fd, F_GETLK, &classic) == 0 && classic.l_type != F_UNLCK;
}

void NoteOpenFailure(host::ImageRefusal& refusal, std::string& reason) {
  if (errno == EBUSY) refusal = host::ImageRefusal::kInUse;
#ifdef ENOMEDIUM
  if (errno == ENOMEDIUM) refusal = host::ImageRefusal::kNoMedium;
#endif
  reason = ErrorText(errno);
}

std::optional<std::uint64_t> DeviceSize(int fd) {
#ifdef BLKGETSIZE64
  std::uint64_t size = 0;
  if (::ioctl(fd, BLKGETSIZE64, &size) == 0) return size;
#endif
  (void)fd;
  return std::nullopt;
}

}  // namespace

std::optional<host::ImageFile> PosixSystem::OpenImage(const std::string& path, bool writable,
                                                      host::ImageRefusal& refusal,
                                                      std::string& reason) {
  refusal = host::ImageRefusal::kFailed;
  struct stat info;
  if (StatAnyLength(path, &info, true) != 0) {
    reason = ErrorText(errno);
    return std::nullopt;
  }
  const bool device = S_ISBLK(info.st_mode);
  if (!device && !S_ISREG(info.st_mode)) {
    reason = "neither a folder, a disk image nor a block device";
    return std::nullopt;
  }
  // A device opened exclusively cannot be mounted meanwhile, and one that
  // is mounted cannot be opened so.
  int flags = (writable ? O_RDWR : O_RDONLY) | O_NOCTTY | O_CLOEXEC | (device && writable ? O_EXCL : 0);
  int fd = OpenAnyLength(path, flags);
  if (fd < 0) {
    NoteOpenFailure(refusal, reason);
    return std::nullopt;
  }
  std::optional<std::uint64_t> size =
      device ? DeviceSize(fd) : std::optional<std::uint64_t>(static_cast<std::uint64_t>(info.st_size));
  if (!size) {
    reason = ErrorText(errno);
    ::close(fd);
    return std::nullopt;
  }
  if (writable && LockedByAnother(fd)) {
    refusal = host::ImageRefusal::kInUse;
    reason = "locked by another program";
    ::close(fd);
    return std::nullopt;
  }
  return host::ImageFile{fd, *size, device};
}

bool PosixSystem::ReadAt(SystemHandle handle, std::uint64_t offset, char* data, std::size_t size,
                         std::string& reason) {
  while (size > 0) {
    ssize_t count = ::pread(Descriptor(handle), data, size, static_cast<off_t>(offset));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      reason = count == 0 ? "the image ends early" : ErrorText(errno);
      return false;
    }
    data += count;
    size -= static_cast<std::size_t>(count);
    offset += static_cast<std::uint64_t>(count);
  }
  return true;
}

bool PosixSystem::WriteAt(SystemHandle handle, std::uint64_t offset, const char* data,
                          std::size_t size, std::string& reason) {
  while (size > 0) {
    ssize_t count = ::pwrite(Descriptor(handle), data, size, static_cast<off_t>(offset));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      reason = count == 0 ? ReasonFor(host::Trouble::kNoRoom) : ErrorText(errno);
      return false;
    }
    data += count;
    size -= static_cast<std::size_t>(count);
    offset += static_cast<std::uint64_t>(count);
  }
  return true;
}

host::LocalTime PosixSystem::Now() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  if (::localtime_r(&now, &parts) == nullptr) return {};
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
          parts.tm_sec};
}

host::LockResult PosixSystem::Lock(const std::string& path, bool wait, std::string& reason) {
  // The descriptor stays open, and the lock held, until the process ends.
  auto held = locks_.find(path);
  if (held == locks_.end()) {
    int fd = OpenAnyLength(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      reason = ErrorText(errno);
      return host::LockResult::kFailed;
    }
    held = locks_.emplace(path, fd).first;
  }
  if (wait) {
    // Polled rather than blocked on, so that an interrupt is acted on at once.
    pollfd wake = {g_wake_up[0], POLLIN, 0};
    ::poll(&wake, g_wake_up[0] >= 0 ? 1 : 0, 50);
  }
  if (::flock(held->second, LOCK_EX | LOCK_NB) == 0) return host::LockResult::kLocked;
  if (errno == EWOULDBLOCK || (wait && errno == EINTR)) return host::LockResult::kHeld;
  reason = ErrorText(errno);
  ::close(held->second);
  locks_.erase(held);
  return host::LockResult::kFailed;
}

std::string PosixSystem::ReasonFor(host::Trouble trouble) const {
  switch (trouble) {
    case host::Trouble::kNoSuchFile:
    case host::Trouble::kNoFolder: return ErrorText(ENOENT);
    case host::Trouble::kNameTaken: return ErrorText(EEXIST);
    case host::Trouble::kOtherDrive: return ErrorText(EXDEV);
    case host::Trouble::kNoRoom: break;
  }
  return ErrorText(ENOSPC);
}

host::ProcessMark PosixSystem::ThisProcess() {
  host::ProcessMark mark;
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) == 0) mark.host = name;
  if (mark.host.empty()) mark.host = "localhost";
  mark.pid = static_cast<std::uint64_t>(::getpid());
  // Linux tells each boot and each process's start apart; elsewhere only
  // the process id is there to go by.
  mark.boot = FirstLineOf("/proc/sys/kernel/random/boot_id");
  if (!mark.boot.empty()) mark.start = StatOf(std::to_string(mark.pid)).start;
  mark.platform = mark.boot.empty() || mark.start.empty() ? "posix" : "linux";
  if (mark.platform == "posix") mark.boot.clear();
  return mark;
}

bool PosixSystem::StillRuns(const host::ProcessMark& mark) {
  const pid_t pid = static_cast<pid_t>(mark.pid);
  if (pid <= 0 || static_cast<std::uint64_t>(pid) != mark.pid) return false;
  if (mark.platform == "linux") {
    ProcessStat stat = StatOf(std::to_string(mark.pid));
    // A zombie has ended, whatever its parent has not yet collected.
    return stat.state != 0 && stat.state != 'Z' && stat.start == mark.start;
  }
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

void PosixSystem::Pause(int milliseconds) {
  if (g_interrupt != 0) return;
  pollfd wake = {g_wake_up[0], POLLIN, 0};
  ::poll(&wake, g_wake_up[0] >= 0 ? 1 : 0, milliseconds);
}

void PosixSystem::WriteErrorLine(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
}

bool PosixSystem::WriteStandardOutput(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

void PosixSystem::CatchInterrupts() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#ifdef __linux__
  if (g_wake_up[0] < 0) ::pipe2(g_wake_up, O_NONBLOCK | O_CLOEXEC);
#else
  if (g_wake_up[0] < 0 && ::pipe(g_wake_up) == 0) {
    for (int fd : g_wake_up) {
      ::fcntl(fd, F_SETFL, O_NONBLOCK);
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
#endif
  struct sigaction action = {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a blocked call returns, and the interrupt is acted on
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
}

bool PosixSystem::InterruptPending() { return g_interrupt != 0; }

void PosixSystem::ExitAfterInterrupt() {
  const int signal_number = g_interrupt;
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
  ::_exit(128 + signal_number);
}

void PosixSystem::Exit(int status) {
  // A signal that came while the end was under way ends the process once
  // the cleanup is done, as any signal does.
  if (g_interrupt != 0) ExitAfterInterrupt();
  std::exit(status);
}

}  // namespace posix

host::HostSystem& host::DefaultSystem() {
  static posix::PosixSystem system;
  return system;
}
