#ifndef STARTWRIGHT_TESTS_SUPPORT_SCOPED_TMPFS_H_
#define STARTWRIGHT_TESTS_SUPPORT_SCOPED_TMPFS_H_

#include <sys/mount.h>

#include <string>

// A small memory file system mounted on `folder` for the life of the object,
// standing for a floppy of a given size or a write-protected one. Mounting
// needs root; where it is refused, mounted() is false and tests skip.
class ScopedTmpfs {
 public:
  ScopedTmpfs(const std::string& folder, long size_bytes, bool read_only = false)
      : folder_(folder) {
    std::string options = "size=" + std::to_string(size_bytes) + ",mode=0755";
    unsigned long flags = MS_NOSUID | MS_NODEV | (read_only ? MS_RDONLY : 0);
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", flags, options.c_str()) == 0;
  }
  ~ScopedTmpfs() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

#endif  // STARTWRIGHT_TESTS_SUPPORT_SCOPED_TMPFS_H_
