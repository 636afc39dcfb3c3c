#include "posix/long_paths.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace posix {

namespace {

// The folder that holds a path's last name, open for the *at calls (or the
// current directory for a path short enough to be taken whole), and that
// name; folder() is -1 when the way there could not be walked.
class Place {
 public:
  explicit Place(std::string path) {
    if (path.size() < PATH_MAX) {
      name_ = std::move(path);
      return;
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::size_t last = path.find_last_of('/');
    if (last == std::string::npos) last = 0;  // no folder: a single long name
    name_ = path.substr(path[last] == '/' ? last + 1 : last);
    folder_ = path[0] == '/' ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : AT_FDCWD;
    owned_ = path[0] == '/';
    for (std::size_t at = 0; folder_ >= 0 && at < last;) {
      std::size_t end = std::min(path.find('/', at), last);
      if (end > at) Enter(path.substr(at, end - at));
      at = end + 1;
    }
  }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place() {
    if (owned_ && folder_ >= 0) ::close(folder_);
  }

  int folder() const { return folder_; }
  const char* name() const { return name_.c_str(); }

 private:
  void Enter(const std::string& component) {
    int next = ::openat(folder_, component.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    int error = errno;
    if (owned_) ::close(folder_);
    folder_ = next;
    owned_ = true;
    errno = error;
  }

  int folder_ = AT_FDCWD;
  bool owned_ = false;
  std::string name_;
};

}  // namespace

int OpenAnyLength(const std::string& path, int flags, mode_t mode) {
  Place place(path);
  return place.folder() == -1 ? -1 : ::openat(place.folder(), place.name(), flags, mode);
}

int StatAnyLength(const std::string& path, struct stat* info, bool follow_links) {
  Place place(path);
  if (place.folder() == -1) return -1;
  return ::fstatat(place.folder(), place.name(), info, follow_links ? 0 : AT_SYMLINK_NOFOLLOW);
}

int RenameAnyLength(const std::string& from, const std::string& to, bool replace) {
  Place source(from), target(to);
  if (source.folder() == -1 || target.folder() == -1) return -1;
#ifdef RENAME_NOREPLACE
  if (!replace) {
    int renamed = ::renameat2(source.folder(), source.name(), target.folder(), target.name(),
                              RENAME_NOREPLACE);
    if (renamed == 0 || (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)) return renamed;
  }
#endif
  if (!replace) {
    // A file system whose rename cannot refuse to replace (NFS, some FUSE
    // ones): a hard link refuses a name that is taken, and the first name
    // goes once the second stands. Where there are no hard links either,
    // the caller has checked.
    if (::linkat(source.folder(), source.name(), target.folder(), target.name(), 0) == 0) {
      return ::unlinkat(source.folder(), source.name(), 0);
    }
    if (errno == EEXIST) return -1;
  }
  return ::renameat(source.folder(), source.name(), target.folder(), target.name());
}

int UnlinkAnyLength(const std::string& path) {
  Place place(path);
  return place.folder() == -1 ? -1 : ::unlinkat(place.folder(), place.name(), 0);
}

}  // namespace posix
