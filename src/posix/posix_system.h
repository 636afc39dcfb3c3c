#ifndef STARTWRIGHT_POSIX_POSIX_SYSTEM_H_
#define STARTWRIGHT_POSIX_POSIX_SYSTEM_H_

#include <map>
#include <string>

#include "host/host_system.h"

namespace posix {

// The system calls of a POSIX host. Paths of any length work (long_paths.h).
// Interrupts are SIGINT, SIGTERM and SIGHUP; SIGPIPE and SIGXFSZ fail the
// write instead of ending the program. A drive is locked with flock on its
// folder, held until the process ends.
class PosixSystem : public host::HostSystem {
 public:
  PosixSystem() = default;
  PosixSystem(const PosixSystem&) = delete;
  PosixSystem& operator=(const PosixSystem&) = delete;

  std::string JoinPath(const std::string& folder, const std::string& name) const override;
  std::string FolderOf(const std::string& path) const override;
  std::string ResolvePath(const std::string& path) const override { return path; }
  // A device is a file of its own kind here, refused where it is opened.
  bool NamesDevice(const std::string&) const override { return false; }
  std::string RunningProgramPath(const char* argv0) const override;

  std::optional<host::Identity> Identify(const std::string& path) override;
  bool PathExists(const std::string& path) override;
  std::optional<std::vector<std::string>> ListFolder(const std::string& folder) override;
  bool Inspect(const std::string& path, host::Entry& entry, std::string& reason) override;

  std::optional<host::SystemHandle> OpenForReading(const std::string& path,
                                                   std::string& reason) override;
  std::optional<host::SystemHandle> OpenForUpdate(const std::string& path,
                                                  std::string& reason) override;
  std::optional<host::SystemHandle> CreateExclusively(const std::string& path,
                                                      const host::Entry& replaced,
                                                      std::string& reason) override;
  host::SystemHandle StandardInput() override { return 0; }
  host::SystemHandle StandardOutput() override { return 1; }
  long Read(host::SystemHandle handle, char* data, std::size_t size, bool interruptible,
            std::string& reason) override;
  long Write(host::SystemHandle handle, const char* data, std::size_t size, bool interruptible,
             std::string& reason) override;
  dosfs::CommitResult Commit(host::SystemHandle handle, std::string& reason) override;
  bool Seek(host::SystemHandle handle, std::uint64_t offset, std::string& reason) override;
  dosfs::CommitResult CommitFolder(const std::string& folder, std::string& reason) override;
  bool Close(host::SystemHandle handle, std::string& reason) override;
  bool Stamp(host::SystemHandle handle, dosfs::FileStamp& stamp) override;
  bool Rename(const std::string& from, const std::string& to, std::string& reason) override;
  bool Remove(const std::string& path, std::string& reason) override;
  std::optional<host::ImageFile> OpenImage(const std::string& path, bool writable,
                                           host::ImageRefusal& refusal,
                                           std::string& reason) override;
  bool ReadAt(host::SystemHandle handle, std::uint64_t offset, char* data, std::size_t size,
              std::string& reason) override;
  bool WriteAt(host::SystemHandle handle, std::uint64_t offset, const char* data,
               std::size_t size, std::string& reason) override;
  host::LockResult Lock(const std::string& path, bool wait, std::string& reason) override;

  std::string ReasonFor(host::Trouble trouble) const override;
  host::LocalTime Now() override;
  host::ProcessMark ThisProcess() override;
  bool StillRuns(const host::ProcessMark& mark) override;
  void Pause(int milliseconds) override;
  void WriteErrorLine(const std::string& line) override;
  bool WriteStandardOutput(const std::string& text) override;

  void CatchInterrupts() override;
  bool InterruptPending() override;
  [[noreturn]] void ExitAfterInterrupt() override;
  [[noreturn]] void Exit(int status) override;

 private:
  // Waits until `fd` is ready for `events`; with `interruptible`, false
  // when an interrupt came first.
  bool WaitFor(int fd, short events, bool interruptible);

  std::map<std::string, int> locks_;  // the descriptor that holds each path's lock
  // The stamps of the files open for reading, as the open found them.
  std::map<int, dosfs::FileStamp> stamps_;
};

}  // namespace posix

#endif  // STARTWRIGHT_POSIX_POSIX_SYSTEM_H_
