#ifndef STARTWRIGHT_DOSFS_FAKE_DOS_FILES_H_
#define STARTWRIGHT_DOSFS_FAKE_DOS_FILES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dosfs/dos_files.h"
#include "dosfs/drive_coordination.h"
#include "dosfs/explainer.h"
#include "dosfs/fake_disk.h"
#include "dosfs/program_end.h"

namespace dosfs {

// DOS file services in memory, for tests, and the process they run in:
// the files are a FakeDisk the services own, which keeps what was committed
// apart from what was not. Tests set contents and faults directly and read
// back what the program wrote (as the running system sees it), what it
// showed on the console and the order of its file operations. A file open
// for writing is never renamed or removed, as on DOS.
//
// The process ends as a real one does: once it has ended (Exit, or an
// injected crash), every file service does nothing and its open handles
// are gone, as the operating system releases them. Exit throws ProgramEnded
// so that a test gets control back; nothing else throws, and Close never.
//
// A second process can run inside the first, as another invocation started
// while the first is part-way: each has its own console, handles, mark and
// end, and both see the same files.
class FakeDosFiles : public DosFiles,
                     public DriveCoordination,
                     public Explainer,
                     public ProcessExit {
 public:
  struct ProgramEnded {
    int status;
  };
  // The status a process ends with when it is interrupted, and when it crashes.
  static constexpr int kInterrupted = -2;
  static constexpr int kCrashed = -9;
  // The status an inner process is left with when it has to wait (see
  // StartInnerProcess).
  static constexpr int kWaitedForOuter = -3;

  // Ways a file can fail, set per path before the program runs. The faults
  // of a boot-disk file also apply to the temporary file that replaces it.
  struct Faults {
    bool refuse_open = false;  // opening it, or replacing it, is refused
    int failing_read = 0;  // this read of the file (counted from 1 over all its opens) fails
    int failing_write = 0;     // this write to the file fails...
    std::size_t bytes_taken_by_failing_write = 0;  // ...after the device took this many
    std::optional<std::size_t> capacity;  // the disk holds at most this many bytes of it
    CommitResult commit = CommitResult::kDone;
    bool failing_close = false;
    bool failing_rename = false;  // renaming it, or renaming another file to its name
    bool failing_remove = false;
    // The device takes every write to it but keeps none of the bytes, or
    // puts them at the start of the file rather than where they belong.
    bool lost_writes = false;
    bool misdirected_writes = false;
  };

  explicit FakeDosFiles(const Sizes& sizes = kHostSizes, FarWordLists* far_word_lists = nullptr)
      : DosFiles({sizes, far_word_lists, this}) {}

  // The files, committed and pending; a test may start from a disk of its
  // own (one a crash left, say).
  FakeDisk& disk() { return disk_; }
  const FakeDisk& disk() const { return disk_; }
  void SetDisk(FakeDisk disk) { disk_ = std::move(disk); }

  // These forward to the disk (see FakeDisk): set up committed at once,
  // read back as the running system sees it.
  void SetFile(const std::string& path, std::string contents) {
    disk_.SetFile(path, std::move(contents));
  }
  void SetFolder(const std::string& path) { disk_.SetFolder(path); }
  void SetDevice(const std::string& path) { disk_.SetDevice(path); }
  void SetLink(const std::string& path, std::string contents) {
    disk_.SetLink(path, std::move(contents));
  }
  std::optional<std::string> Contents(const std::string& path) const {
    return disk_.Contents(path);
  }
  // The last name of the entry at `path` as it was spelled when it was
  // made or renamed, or empty.
  std::string SpellingOf(const std::string& path) const { return disk_.SpellingOf(path); }
  std::map<std::string, std::string> DriveContents(char drive) const {
    return disk_.DriveContents(drive);
  }
  Faults& FaultsFor(const std::string& path);

  // What the console delivers, at most `chunk` bytes per read; after it,
  // the end of input, or with `then_fail` a read error.
  void SetConsoleInput(std::string bytes, std::size_t chunk = 4096, bool then_fail = false);
  // After this many bytes the console refuses every write.
  void LimitConsoleOutput(std::size_t bytes) { current().console.limit = bytes; }
  // The console of the process that runs now: the processes started one
  // after the other share one; an inner process has its own.
  const std::string& console_output() const { return current().console.output; }

  // Sets how many bytes a read of a file delivers at most.
  void SetReadChunk(std::size_t chunk) { read_chunk_ = chunk; }

  // Drive locks that cannot be taken here: LockDrive refuses.
  void RefuseLocks() { locks_refused_ = true; }
  // What committing a folder gives. A commit commits only where it gives
  // kDone; otherwise what it was to commit stays pending.
  void SetFolderCommit(CommitResult result) { folder_commit_ = result; }
  // The processes whose marks JudgeOwner takes for running, or for another
  // machine's; besides them, the marks of the processes that still run here
  // are taken for running, and every other for a process that has ended. A
  // process's mark is "fake process N" and a line feed, N counting the
  // processes started on these files from 1 (see FakeDisk::StartProcess).
  void SetRunning(const std::string& mark) { running_.push_back(mark); }
  void SetForeign(const std::string& mark) { foreign_.push_back(mark); }
  void EndRunning() { running_.clear(); }
  // Called at every WaitForDrive, so that a test can change the files while
  // the process waits; by default a wait changes nothing.
  void OnWait(std::function<void()> wait) { on_wait_ = std::move(wait); }
  int waits() const { return waits_; }

  // The process is interrupted when it asks for its n-th file service,
  // counted from 1 over every call: as on a host, the interrupt is acted on
  // at that service or, where it is a Close, at the next one, unless an end
  // is under way: the program's end cleans up, then the process ends with
  // kInterrupted. The power is cut at the n-th service of CrashAt: the
  // process just ends (kCrashed), and the disk keeps only what was
  // committed. The process is killed at the n-th service of KillAt: it
  // ends the same way, and the disk keeps every change, as a killed
  // process leaves the system's cache to be written. 0 stops neither.
  void InterruptAt(int operation) { interrupt_at_ = operation; }
  void CrashAt(int operation) { stop_ = {operation, /*power_cut=*/true}; }
  void KillAt(int operation) { stop_ = {operation, /*power_cut=*/false}; }
  int operations() const { return operations_; }
  // Called at every Commit and CommitFolder, once it is counted and before
  // it is acted on, so that a test can take the disk as it stands at each
  // commit: its committed and pending changes there are what a power cut
  // since the commit before can leave.
  void OnCommit(std::function<void()> hook) { on_commit_ = std::move(hook); }

  // Starts a new process on the same files, after the last one ended.
  void StartProcess();
  // At the `operation`-th service, before it is acted on, calls `inner`,
  // which is to run a process inside the one that asked for the service,
  // from StartInnerProcess to LeaveInnerProcess.
  void RunInsideAt(int operation, std::function<void()> inner);
  // Starts a process inside the one that runs now, its console delivering
  // `input`. Its services are not counted, and never crash or are
  // interrupted. The outer process cannot go on while it runs: where it
  // has to wait for a drive it ends there, with kWaitedForOuter, for the
  // test to start it again once the outer one has ended.
  void StartInnerProcess(std::string input);
  // Goes back to the outer process; the inner one ends, if it has not.
  void LeaveInnerProcess();
  const std::string& inner_console_output() const { return inner_->console.output; }

  // Of the process that runs now, or ran last.
  bool ended() const { return current().ended; }
  int end_status() const { return current().end_status; }
  // Handles the process left open when it ended, console excluded.
  std::size_t handles_left_at_end() const { return current().handles_left_at_end; }

  // "read BOOT.DAT", "replace A:\CONFIG.SYS by A:\STARTWR2.NEW",
  // "rename A:\X to A:\Y", "refused read C:\CONFIG.SYS", ...
  const std::vector<std::string>& log() const { return log_; }
  int commits() const { return commits_; }
  // Handles open now, of every process, console excluded.
  std::size_t open_handles() const { return handles_.size(); }
  bool drive_locked(char drive) const { return locked_.find(drive) != std::string::npos; }
  const std::vector<std::pair<Action, std::string>>& explained() const { return explained_; }
  // The same, whole: each with the reason the refusal behind it gave. A
  // refusal's reason says which call of the process was refused ("read
  // refused at service 7") and speaks of the paths the call was given.
  struct Explained {
    Action action;
    std::string path;
    Reason reason;
  };
  const std::vector<Explained>& explained_failures() const { return explained_failures_; }
  // The reasons the refusals gave, in order.
  const std::vector<std::string>& refusal_reasons() const { return refusal_reasons_; }
  // From now on a refusal's reason reads as a host's would: `why` for every
  // refusal, and each path it speaks of found at `folder` and the path.
  void WordReasonsAsAHost(std::string folder, std::string why) {
    host_folder_ = std::move(folder);
    host_why_ = std::move(why);
  }
  // The program's own lines for the user (Tell), in order.
  const std::vector<std::string>& told() const { return told_; }

  Handle OpenExisting(std::string_view path) override;
  Handle CreateReplacement(std::string_view path, std::string_view temporary) override;
  Handle OpenForUpdate(std::string_view path) override;
  long Read(Handle handle, char* data, std::size_t size) override;
  std::size_t Write(Handle handle, const char* data, std::size_t size) override;
  CommitResult Commit(Handle handle) override;
  bool Close(Handle handle) override;
  bool Exists(std::string_view path) override;
  bool Rename(std::string_view from, std::string_view to) override;
  bool Remove(std::string_view path) override;
  Handle CreateNew(std::string_view path) override;
  bool Seek(Handle handle, std::uint32_t offset) override;
  // Size, the count of changes made to the disk when this file last
  // changed, and the file's own number for its identity.
  bool StampOf(Handle handle, FileStamp& stamp) override;
  std::string FoundName(std::string_view path) override;
  bool ExistsExactly(std::string_view path) override;
  CommitResult CommitFolder(std::string_view path) override;
  bool LockDrive(char drive) override;
  void WaitForDrive(char drive) override;
  std::string OwnerMark() override;
  OwnerState JudgeOwner(std::string_view mark) override;
  // Every drive here is whole. Not counted as a service.
  bool PrepareDrive(std::string_view path, DriveWork work, Reason& why) override;
  bool MatchesOneEntry(std::string_view path) override {
    static_cast<void>(path);
    return true;
  }
  bool IsLink(std::string_view path) override;
  Twins DropTwin(std::string_view keep, std::string_view drop) override {
    static_cast<void>(keep);
    static_cast<void>(drop);
    return Twins::kNotTwins;
  }
  void Explain(const Failure& failure) override;
  void Tell(std::string_view line) override;

  [[noreturn]] void Exit(int status) override;

 private:
  struct OpenFile {
    FakeDisk::FileId file = 0;
    std::string key;        // the name it was opened by
    std::string fault_key;  // whose faults apply
    std::string path;       // the DOS path the program gave
    bool writing = false;
    std::size_t position = 0;
    int writes = 0;
    int process = 0;  // the number of the process that opened it
  };
  struct Console {
    std::string input;
    std::size_t position = 0;
    std::size_t chunk = 4096;
    bool fails_at_end = false;
    std::optional<std::size_t> limit;
    std::string output;
  };
  struct Process {
    int number = 1;
    bool ended = false;
    int end_status = 0;
    std::size_t handles_left_at_end = 0;
    Console console;
  };

  Faults FaultsOf(const std::string& key) const;
  // Counts the call and acts on a crash or an interrupt due at it. Returns
  // false when the process has ended: the call then does nothing.
  bool Operation(bool interrupt_point = true);
  void EndProcess(int status);
  Process& current() { return in_inner_ ? *inner_ : outer_; }
  const Process& current() const { return in_inner_ ? *inner_ : outer_; }
  static std::string MarkOf(const Process& process);
  Handle Open(OpenFile file);
  // The open file of the process that runs now, or handles_.end().
  std::map<Handle, OpenFile>::iterator FindOpen(Handle handle);
  // An open file being written: DOS would write its directory entry back
  // when it is closed, so it is never renamed or removed meanwhile.
  bool OpenForWriting(const std::string& key) const;
  // Gives the reason of the call being refused, which was given `path`
  // (and `other`).
  void GiveReason(std::string_view what, std::string_view path, std::string_view other = {});

  FakeDisk disk_;
  std::map<std::string, Faults> faults_;
  std::map<Handle, OpenFile> handles_;
  std::map<std::string, int> reads_;
  Handle next_handle_ = 5;
  std::vector<std::string> log_;
  std::vector<std::pair<Action, std::string>> explained_;
  std::vector<Explained> explained_failures_;
  std::vector<std::string> refusal_reasons_;
  std::optional<std::string> host_folder_;
  std::string host_why_;
  std::vector<std::string> told_;
  std::size_t read_chunk_ = 1 << 20;
  int commits_ = 0;
  std::function<void()> on_commit_;
  std::string locked_;
  int operations_ = 0;
  int interrupt_at_ = 0;
  struct Stop {
    int at = 0;
    bool power_cut = true;
  } stop_;
  bool locks_refused_ = false;
  CommitResult folder_commit_ = CommitResult::kDone;
  std::vector<std::string> running_;
  std::vector<std::string> foreign_;
  std::function<void()> on_wait_;
  int waits_ = 0;
  int inner_at_ = 0;
  std::function<void()> inner_run_;
  Process outer_;  // the last of the processes started one after the other
  std::optional<Process> inner_;
  bool in_inner_ = false;
};

}  // namespace dosfs

#endif  // STARTWRIGHT_DOSFS_FAKE_DOS_FILES_H_
