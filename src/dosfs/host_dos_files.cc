#include "dosfs/host_dos_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace dosfs {

namespace {

namespace fs = std::filesystem;

// The entry of `folder` that the DOS name `name` stands for: the exact name
// if it is there, else the first case-insensitive match in sorted order.
std::optional<std::string> FindEntry(const fs::path& folder, const std::string& name) {
  std::error_code error;
  std::optional<std::string> best;
  fs::directory_iterator entry(folder, error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    std::string candidate = entry->path().filename().string();
    if (candidate == name) return candidate;
    if (SameDosName(candidate, name) && (!best || candidate < *best)) best = candidate;
  }
  return best;
}

// A handle that is set not to block (a console handed over that way) answers
// "try again" rather than waiting; wait for it, so that no answer or message
// is taken for the end or for a failure.
bool WaitedForHandle(int fd, short event) {
  if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
  pollfd ready = {fd, event, 0};
  return ::poll(&ready, 1, -1) >= 0 || errno == EINTR;
}


// A host file with no write permission at all stands for a DOS file with the
// read-only attribute, which DOS refuses to open for writing even for root.
bool IsReadOnlyFile(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool IsHostFolder(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

HostDosFiles::HostDosFiles(DriveMap drives) : drives_(std::move(drives)) {
  // A console that went away, or a file that reached the host's size limit,
  // must fail the write, not kill the program.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

std::optional<std::string> HostDosFiles::ResolveHostPath(std::string_view path) const {
  DosPath parsed = ParseDosPath(path);
  fs::path here;
  if (parsed.drive == 0) {
    here = drives_.current_folder;
  } else {
    auto drive = drives_.folders.find(parsed.drive);
    if (drive == drives_.folders.end()) return std::nullopt;
    here = drive->second;
  }
  if (!IsHostFolder(here.string()) || parsed.names.empty()) return std::nullopt;
  for (std::size_t i = 0; i < parsed.names.size(); ++i) {
    const std::string& name = parsed.names[i];
    bool last = i + 1 == parsed.names.size();
    if (name == "." || name == "..") return std::nullopt;
    std::optional<std::string> found = FindEntry(here, name);
    if (!found) {
      if (!last) return std::nullopt;
      return (here / name).string();
    }
    here /= *found;
    if (!last && !IsHostFolder(here.string())) return std::nullopt;
  }
  return here.string();
}

Handle HostDosFiles::OpenExisting(std::string_view path) {
  std::optional<std::string> host = ResolveHostPath(path);
  if (!host || IsHostFolder(*host)) return kNoHandle;
  int fd = ::open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  return fd < 0 ? kNoHandle : fd;
}

Handle HostDosFiles::CreateOrEmpty(std::string_view path) {
  std::optional<std::string> host = ResolveHostPath(path);
  if (!host || IsHostFolder(*host) || IsReadOnlyFile(*host)) return kNoHandle;
  int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  return fd < 0 ? kNoHandle : fd;
}

long HostDosFiles::Read(Handle handle, char* data, std::size_t size) {
  for (;;) {
    ssize_t count = ::read(handle, data, size);
    if (count >= 0) return static_cast<long>(count);
    if (errno != EINTR && !WaitedForHandle(handle, POLLIN)) return -1;
  }
}

std::size_t HostDosFiles::Write(Handle handle, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t count = ::write(handle, data + done, size - done);
    if (count > 0) {
      done += static_cast<std::size_t>(count);
    } else if (count < 0 && (errno == EINTR || WaitedForHandle(handle, POLLOUT))) {
      continue;
    } else {
      break;
    }
  }
  return done;
}

bool HostDosFiles::Truncate(Handle handle, std::uint64_t length) {
  return ::ftruncate(handle, static_cast<off_t>(length)) == 0;
}

CommitResult HostDosFiles::Commit(Handle handle) {
  if (::fsync(handle) == 0) return CommitResult::kDone;
  if (errno == EINVAL || errno == EROFS || errno == ENOTSUP || errno == EOPNOTSUPP) {
    return CommitResult::kNotSupported;
  }
  return CommitResult::kFailed;
}

bool HostDosFiles::Close(Handle handle) {
  // After a failed close the descriptor is released all the same on Linux,
  // so it is never retried.
  return ::close(handle) == 0 || errno == EINTR;
}

void HostDosFiles::Terminate(int status) { std::exit(status); }

}  // namespace dosfs
