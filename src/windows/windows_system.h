#ifndef STARTWRIGHT_WINDOWS_WINDOWS_SYSTEM_H_
#define STARTWRIGHT_WINDOWS_WINDOWS_SYSTEM_H_

#include <map>
#include <memory>
#include <string>

#include "host/host_system.h"
#include "windows/windows_console.h"

namespace windows {

// The system calls of a Windows host. Paths are UTF-8 in the program and
// UTF-16 at the calls, of any length (windows_paths.h); every byte of a file
// goes through as it is (no text mode). Interrupts are the console control
// events (windows_console.h). A drive, a folder or a disk image file, is
// locked with a named mutex, held until the process ends. A disk image is a
// regular file, read and written at offsets (windows_image.cc). A process is
// marked by its id and the time it was created (windows_process.h).
class WindowsSystem : public host::HostSystem {
 public:
  WindowsSystem();
  ~WindowsSystem() override;
  WindowsSystem(const WindowsSystem&) = delete;
  WindowsSystem& operator=(const WindowsSystem&) = delete;

  std::string JoinPath(const std::string& folder, const std::string& name) const override;
  std::string FolderOf(const std::string& path) const override;
  std::string ResolvePath(const std::string& path) const override;
  bool NamesDevice(const std::string& path) const override;
  bool RefusesCaseTwins() const override { return true; }
  bool TakesSlashHelp() const override { return true; }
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
  host::SystemHandle StandardInput() override;
  host::SystemHandle StandardOutput() override;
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
  // A console, a pipe or a device, which may keep the caller waiting, is
  // read and written on a thread of its own (made at the first use), so
  // that an interrupt ends the wait; a disk file is not.
  ConsoleTransfers& Transfers();
  long ReadWaiting(void* handle, char* data, std::size_t size, bool interruptible,
                   std::string& reason);

  struct DriveLock {
    void* mutex = nullptr;
    bool held = false;
  };

  std::unique_ptr<ConsoleTransfers> transfers_;
  std::map<std::wstring, DriveLock> locks_;  // by the mutex's name
  // The stamps of the files open for reading, as the open found them.
  std::map<host::SystemHandle, dosfs::FileStamp> stamps_;
};

}  // namespace windows

#endif  // STARTWRIGHT_WINDOWS_WINDOWS_SYSTEM_H_
