#ifndef STARTWRIGHT_DOSFS_DOS_FILES_WRAPPER_H_
#define STARTWRIGHT_DOSFS_DOS_FILES_WRAPPER_H_

#include <cstdlib>

#include "dosfs/dos_files.h"

namespace dosfs {

// Forwards every file service to a target, so that a layer above the
// platform overrides only what it adds to.
class DosFilesWrapper : public DosFiles {
 public:
  explicit DosFilesWrapper(DosFiles& target) : DosFiles(target.sizes()), target_(target) {}

  Handle OpenExisting(std::string_view path) override { return target_.OpenExisting(path); }
  Handle CreateReplacement(std::string_view path, std::string_view temporary) override {
    return target_.CreateReplacement(path, temporary);
  }
  long Read(Handle handle, char* data, std::size_t size) override {
    return target_.Read(handle, data, size);
  }
  std::size_t Write(Handle handle, const char* data, std::size_t size) override {
    return target_.Write(handle, data, size);
  }
  CommitResult Commit(Handle handle) override { return target_.Commit(handle); }
  bool Close(Handle handle) override { return target_.Close(handle); }
  bool Exists(std::string_view path) override { return target_.Exists(path); }
  bool Rename(std::string_view from, std::string_view to) override {
    return target_.Rename(from, to);
  }
  bool Remove(std::string_view path) override { return target_.Remove(path); }
  bool LockDrive(char drive) override { return target_.LockDrive(drive); }
  void ExplainFailure(Failure what, std::string_view path) override {
    target_.ExplainFailure(what, path);
  }
  void SetInterruptCleanup(InterruptCleanup* cleanup) override {
    target_.SetInterruptCleanup(cleanup);
  }
  [[noreturn]] void Terminate(int status) override {
    target_.Terminate(status);
    std::abort();  // the target does not come back; this keeps the promise if it ever did
  }

 protected:
  DosFiles& target() { return target_; }

 private:
  DosFiles& target_;
};

}  // namespace dosfs

#endif  // STARTWRIGHT_DOSFS_DOS_FILES_WRAPPER_H_
