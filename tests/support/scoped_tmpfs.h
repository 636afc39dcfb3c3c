#ifndef STARTWRIGHT_TESTS_SUPPORT_SCOPED_TMPFS_H_
#define STARTWRIGHT_TESTS_SUPPORT_SCOPED_TMPFS_H_

#include <sys/mount.h>

#include <string>

// A small memory file system mounted on `folder` for the life of the object,
// standing for a floppy of a given size, or a write-protected one. Mounting
// needs root; where it is refused, mounted() is false and tests skip.
class ScopedTmpfs {
 public:
  ScopedTmpfs(const std::string& folder, long size_bytes) : folder_(folder) {
    options_ = "size=" + std::to_string(size_bytes) + ",mode=0755";
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options_.c_str()) == 0;
  }
  ~ScopedTmpfs() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  // Write-protects the floppy with what it holds.
  bool MakeReadOnly() {
    return ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                   options_.c_str()) == 0;
  }

 private:
  std::string folder_;
  std::string options_;
  bool mounted_ = false;
};

// `file` bound over `target` for the life of the object: `target` then
// cannot be renamed or removed. Needs root, as ScopedTmpfs does.
class ScopedBindMount {
 public:
  ScopedBindMount(const std::string& file, const std::string& target) : target_(target) {
    mounted_ = ::mount(file.c_str(), target_.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~ScopedBindMount() {
    if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
  }
  ScopedBindMount(const ScopedBindMount&) = delete;
  ScopedBindMount& operator=(const ScopedBindMount&) = delete;

  bool mounted() const { return mounted_; }

 private:
  std::string target_;
  bool mounted_ = false;
};

#endif  // STARTWRIGHT_TESTS_SUPPORT_SCOPED_TMPFS_H_
