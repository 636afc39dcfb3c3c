#ifndef STARTWRIGHT_TESTS_SUPPORT_MEMORY_IMAGE_SYSTEM_H_
#define STARTWRIGHT_TESTS_SUPPORT_MEMORY_IMAGE_SYSTEM_H_

// The host program's system for a test that runs the real program in its
// own process: every call goes to another system (the platform's own, so
// that folders are real folders), but disk images registered by path are
// in memory, the console is strings, the clock stands still and the end
// of the program hands control back to the test.
//
// Each run is a process of its own. Once it has ended (Exit, or the end
// after an interrupt), nothing it does reaches a file or the console any
// more, as when the operating system has taken the process away: the
// destructors that the unwinding runs, and a real end never would, change
// nothing. What it left open is released when the run is over.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fatfs/memory_block_file.h"
#include "host/host_system.h"

namespace memory_image_system {

// What Exit and ExitAfterInterrupt throw, so that RunInProcess gets
// control back where a process would end.
struct ProcessEnded {
  int status = 0;
  bool interrupted = false;
};

// What one run in the test's process gave.
struct InProcessResult {
  int status = -1;  // the exit status; -1 after an interrupt
  bool interrupted = false;
  std::string out;  // standard output
  std::string err;  // standard error, a line break after each line
};

class MemoryImageSystem : public host::HostSystem {
 public:
  // What an in-memory image's failed read, write or commit gives as the
  // system's reason.
  static constexpr const char* kImageFailure = "Input/output error";

  explicit MemoryImageSystem(host::HostSystem& target);
  MemoryImageSystem(const MemoryImageSystem&) = delete;
  MemoryImageSystem& operator=(const MemoryImageSystem&) = delete;

  // `path` names a regular file holding `image`, which must outlive this
  // system (or a later AddImage of the same path). Its reads, writes and
  // commits go to `image`, with its failures.
  void AddImage(const std::string& path, fatfs::MemoryBlockFile& image);
  // What locking the image at `path` gives; kLocked unless told.
  void SetLock(const std::string& path, host::LockResult result);
  // The time every new file is stamped with.
  void SetNow(const host::LocalTime& now) { now_ = now; }
  // Whether an interrupt is noted, as one from outside would be.
  void SetInterruptPending(bool pending) { interrupt_pending_ = pending; }

  // The console of the run under way, or of the last one.
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

  std::string JoinPath(const std::string& folder, const std::string& name) const override;
  std::string FolderOf(const std::string& path) const override;
  std::string ResolvePath(const std::string& path) const override;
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
  bool Stamp(host::SystemHandle handle, dosfs::FileStamp& stamp) override;
  host::SystemHandle StandardInput() override { return kStandardInput; }
  host::SystemHandle StandardOutput() override { return kStandardOutput; }
  long Read(host::SystemHandle handle, char* data, std::size_t size, bool interruptible,
            std::string& reason) override;
  long Write(host::SystemHandle handle, const char* data, std::size_t size, bool interruptible,
             std::string& reason) override;
  dosfs::CommitResult Commit(host::SystemHandle handle, std::string& reason) override;
  bool Seek(host::SystemHandle handle, std::uint64_t offset, std::string& reason) override;
  dosfs::CommitResult CommitFolder(const std::string& folder, std::string& reason) override;
  bool Close(host::SystemHandle handle, std::string& reason) override;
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
  host::LocalTime Now() override { return now_; }
  host::ProcessMark ThisProcess() override;
  bool StillRuns(const host::ProcessMark& mark) override;
  void Pause(int milliseconds) override;
  void WriteErrorLine(const std::string& line) override;
  bool WriteStandardOutput(const std::string& text) override;

  void CatchInterrupts() override {}
  bool InterruptPending() override { return interrupt_pending_; }
  [[noreturn]] void ExitAfterInterrupt() override;
  [[noreturn]] void Exit(int status) override;

 private:
  friend InProcessResult RunInProcess(const std::vector<std::string>& arguments,
                                      const std::string& input, MemoryImageSystem& system);

  // Handles of this system's own, below any the platform gives (file
  // descriptors and Windows handles are never this far below zero).
  static constexpr host::SystemHandle kStandardInput = -(1 << 20);
  static constexpr host::SystemHandle kStandardOutput = kStandardInput - 1;
  static constexpr host::SystemHandle kFirstImageHandle = kStandardInput - 2;

  struct Image {
    fatfs::MemoryBlockFile* file = nullptr;
    std::uint64_t index = 0;  // what tells it from the other images
    host::LockResult lock = host::LockResult::kLocked;
  };
  struct OpenedImage {
    fatfs::MemoryBlockFile* file = nullptr;
    bool writable = false;
  };

  // The image registered at `path`, or nullptr.
  Image* Find(const std::string& path);
  OpenedImage* Opened(host::SystemHandle handle);
  // Each run is a process of its own: a new mark, its console, its handles.
  void BeginRun(const std::string& input);
  // True, with the reason set, once the run's process has ended.
  bool Ended(std::string& reason) const;
  // `handle`, counted among this run's open files where there is one.
  std::optional<host::SystemHandle> Tracked(std::optional<host::SystemHandle> handle);
  [[noreturn]] void End(int status, bool interrupted);
  // Releases what the run left open, as the operating system would.
  void EndRun();

  host::HostSystem& target_;
  std::map<std::string, Image> images_;  // by the path as ResolvePath gives it
  std::map<host::SystemHandle, OpenedImage> open_images_;
  host::SystemHandle next_image_handle_ = kFirstImageHandle;
  std::set<host::SystemHandle> open_files_;  // the target's handles this run opened
  host::LocalTime now_{2001, 2, 3, 4, 5, 6};
  bool interrupt_pending_ = false;
  std::string input_;
  std::size_t input_read_ = 0;
  std::string out_;
  std::string err_;
  std::uint64_t run_ = 0;  // the run under way or the last, numbered in the whole process
  bool running_ = false;
  bool ended_ = false;
};

// Runs the host program with `arguments` in this process, `input` on its
// standard input, on `system`, as `startwright` started from the command
// line would run.
InProcessResult RunInProcess(const std::vector<std::string>& arguments, const std::string& input,
                             MemoryImageSystem& system);

}  // namespace memory_image_system

#endif  // STARTWRIGHT_TESTS_SUPPORT_MEMORY_IMAGE_SYSTEM_H_
