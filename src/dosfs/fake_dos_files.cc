/*
 * Plays the DOS file services on a FakeDisk for tests, with faults set by path, for an outer
 * process and one inner process that can run in the middle of it. Nearly every service first calls
 * Operation, which counts it and may run the inner process, crash or interrupt; a service that
 * goes on then checks its faults, changes the disk and logs what it did. Open files belong to the
 * process that opened them and are dropped when it ends. Once a process has ended, its services
 * fail without touching the disk, and refusals leave their reason through GiveReason.
 */
#include "dosfs/fake_dos_files.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace dosfs {

namespace {

bool IsConsole(Handle handle) { return handle == kStandardInput || handle == kStandardOutput; }

// The drive letter of a key, or 0 for the current directory.
char DriveOf(const std::string& key) { return key.size() > 1 && key[1] == ':' ? key[0] : 0; }

// Faults, read counts and log lines all use this form, so "a:\x" and "A:\X" are one file to them.
std::string Key(std::string_view path) { return FakeDisk::Key(path); }

}  // namespace

FakeDosFiles::Faults& FakeDosFiles::FaultsFor(const std::string& path) {
  return faults_[Key(path)];
}

// Expects a key, not a path as a test spells it. Looks up without adding an entry, and a file with
// none gets the default faults.
FakeDosFiles::Faults FakeDosFiles::FaultsOf(const std::string& key) const {
  auto found = faults_.find(key);
  return found == faults_.end() ? Faults{} : found->second;
}

void FakeDosFiles::SetConsoleInput(std::string bytes, std::size_t chunk, bool then_fail) {
  Console& console = current().console;
  console.input = std::move(bytes);
  console.position = 0;
  // A chunk of 0 would make each read return no bytes, which a reader takes for the end of the
  // input.
  console.chunk = std::max<std::size_t>(chunk, 1);
  console.fails_at_end = then_fail;
}

// Gives the outer process a fresh number from the disk, so a mark its earlier run left does not
// match it. The count of services goes on and is not reset.
void FakeDosFiles::StartProcess() {
  outer_.number = disk_.StartProcess();
  outer_.ended = false;
}

void FakeDosFiles::RunInsideAt(int operation, std::function<void()> inner) {
  inner_at_ = operation;
  inner_run_ = std::move(inner);
}

void FakeDosFiles::StartInnerProcess(std::string input) {
  // A new Process starts with no console state left from an earlier inner one. in_inner_ is set
  // last, once the process is complete.
  inner_.emplace(Process{});
  inner_->number = disk_.StartProcess();
  inner_->console.input = std::move(input);
  in_inner_ = true;
}

void FakeDosFiles::LeaveInnerProcess() {
  // An inner process that simply returned ends with status 0; one that ended earlier keeps its
  // status. This must come before in_inner_ is cleared, because EndProcess works on the current
  // process.
  if (!inner_->ended) EndProcess(0);
  in_inner_ = false;
}

void FakeDosFiles::EndProcess(int status) {
  Process& process = current();
  process.ended = true;
  process.end_status = status;
  // Drops the handles of this process only and keeps their count, so a test can see what was left
  // open. The other process's files stay open, and so do the pending changes on the disk.
  process.handles_left_at_end = std::erase_if(
      handles_, [&](const auto& open) { return open.second.process == process.number; });
}

// Returns true when the service may go on. A service that is stopped here has been counted but has
// done nothing yet: a crash at 3 after a create and a write means the third service never happens.
bool FakeDosFiles::Operation(bool interrupt_point) {
  if (current().ended) return false;
  // The outer process's count goes on as if it ran alone.
  if (in_inner_) return true;
  ++operations_;
  // The exchange empties inner_run_ before the call, so the inner process runs once. The stop
  // below is tested afterwards, so both may fall on the same service.
  if (operations_ == inner_at_ && inner_run_) std::exchange(inner_run_, nullptr)();
  if (operations_ == stop_.at) {
    EndProcess(kCrashed);
    // A power cut leaves the committed state alone. A kill skips this, and the pending changes
    // stay in the view as they would in the system's cache.
    if (stop_.power_cut) disk_ = disk_.CrashState({});
    // A Close may be called from a destructor: there the crash just stops
    // every later service, which is all a test can see of it.
    if (interrupt_point) throw ProgramEnded{kCrashed};
    return false;
  }
  // Compares with >= because the service where the interrupt falls due may be a Close or lie where
  // interrupts are held off. The interrupt then waits for the next service that allows it.
  if (interrupt_at_ != 0 && operations_ >= interrupt_at_ && interrupt_point &&
      ProgramEnd::may_interrupt()) {
    // Cleared first, so that a service called during the cleanup is not interrupted again. The
    // process is ended only after the cleanup, since services refuse to work for an ended one.
    interrupt_at_ = 0;
    ProgramEnd::CleanUpForInterrupt();
    EndProcess(kInterrupted);
    throw ProgramEnded{kInterrupted};
  }
  return true;
}

void FakeDosFiles::Exit(int status) {
  // An interrupt due and not acted on (the end was under way) ends the
  // process once the cleanup is done.
  const bool interrupted = !in_inner_ && interrupt_at_ != 0 && operations_ >= interrupt_at_;
  if (!current().ended) EndProcess(interrupted ? kInterrupted : status);
  // The status comes from the process and not from the argument, so a process that had already
  // ended keeps the status it ended with.
  throw ProgramEnded{current().end_status};
}

Handle FakeDosFiles::Open(OpenFile file) {
  file.process = current().number;
  handles_[next_handle_] = std::move(file);
  // Numbers only go up, so the handle of a closed file does not come to mean another file opened
  // later.
  return next_handle_++;
}

// A handle that belongs to the other process is treated as one that is not open.
std::map<Handle, FakeDosFiles::OpenFile>::iterator FakeDosFiles::FindOpen(Handle handle) {
  auto open = handles_.find(handle);
  return open != handles_.end() && open->second.process == current().number ? open
                                                                              : handles_.end();
}

Handle FakeDosFiles::OpenExisting(std::string_view path) {
  if (!Operation()) return kNoHandle;
  std::string key = Key(path);
  const FakeDisk::Entry* found = disk_.Find(key);
  // A link is followed to what it leads to.
  if (found == nullptr ||
      (found->kind != FakeDisk::Kind::kFile && found->kind != FakeDisk::Kind::kLink) ||
      FaultsOf(key).refuse_open) {
    log_.push_back("refused read " + key);
    GiveReason("open", path);
    return kNoHandle;
  }
  log_.push_back("read " + key);
  return Open(OpenFile{.file = found->file, .key = key, .fault_key = key, .path = std::string(path)});
}

Handle FakeDosFiles::CreateReplacement(std::string_view path, std::string_view temporary) {
  if (!Operation()) return kNoHandle;
  std::string key = Key(path);
  std::string temporary_key = Key(temporary);
  const FakeDisk::Entry* found = disk_.Find(key);
  // Create is the last test in the condition below, so a replacement refused for another reason
  // leaves no temporary file behind.
  std::optional<FakeDisk::FileId> created;
  // A link is replaced as an entry.
  if ((found != nullptr && found->kind != FakeDisk::Kind::kFile &&
       found->kind != FakeDisk::Kind::kLink) ||
      FaultsOf(key).refuse_open ||
      !disk_.FolderOfExists(key) || !(created = disk_.Create(temporary))) {
    log_.push_back("refused replace " + key);
    GiveReason("replacement", path);
    return kNoHandle;
  }
  log_.push_back("replace " + key + " by " + temporary_key);
  // The handle writes to the temporary, but faults and reasons go by the file to be replaced,
  // since that is the name a test sets faults for. Nothing is renamed here.
  return Open(OpenFile{.file = *created,
                       .key = temporary_key,
                       .fault_key = key,
                       .path = std::string(path),
                       .writing = true});
}

Handle FakeDosFiles::OpenForUpdate(std::string_view path) {
  if (!Operation()) return kNoHandle;
  std::string key = Key(path);
  const FakeDisk::Entry* found = disk_.Find(key);
  // Unlike OpenExisting, this refuses a link, and also a file that either process has open for
  // writing. The handle it gives can write but not read.
  if (found == nullptr || found->kind != FakeDisk::Kind::kFile || FaultsOf(key).refuse_open ||
      OpenForWriting(key)) {
    log_.push_back("refused update " + key);
    GiveReason("update", path);
    return kNoHandle;
  }
  log_.push_back("update " + key);
  return Open(OpenFile{
      .file = found->file, .key = key, .fault_key = key, .path = std::string(path), .writing = true});
}

bool FakeDosFiles::IsLink(std::string_view path) {
  if (!Operation()) return false;
  const FakeDisk::Entry* found = disk_.Find(path);
  return found != nullptr && found->kind == FakeDisk::Kind::kLink;
}

long FakeDosFiles::Read(Handle handle, char* data, std::size_t size) {
  if (!Operation()) return -1;
  if (handle == kStandardInput) {
    Console& console = current().console;
    // With ten bytes of input and a chunk of 4, reads give 4, 4, 2 and then 0, or -1 at that point
    // if the input is set to fail at its end.
    std::size_t count =
        std::min({size, console.chunk, console.input.size() - console.position});
    std::copy_n(console.input.data() + console.position, count, data);
    console.position += count;
    return count == 0 && console.fails_at_end ? -1 : static_cast<long>(count);
  }
  auto open = FindOpen(handle);
  if (open == handles_.end() || open->second.writing) return -1;
  OpenFile& file = open->second;
  // Reads are counted by file and not by handle, from 1, so opening the file again does not start
  // the count over.
  if (++reads_[file.key] == FaultsOf(file.fault_key).failing_read) {
    GiveReason("read", file.path);
    return -1;
  }
  const std::string& contents = disk_.Bytes(file.file);
  // The inner min keeps the unsigned subtraction from wrapping when a Seek went past the end: at
  // position 150 of 100 bytes it gives 0, the end of the file.
  std::size_t count =
      std::min({size, read_chunk_, contents.size() - std::min(file.position, contents.size())});
  std::copy_n(contents.data() + file.position, count, data);
  file.position += count;
  return static_cast<long>(count);
}

// Not counted as a service, so asking for a stamp never moves the point of a crash. The identity
// is the number of the file, which stays the same through a rename and differs for a new file
// under the same name.
bool FakeDosFiles::StampOf(Handle handle, FileStamp& stamp) {
  auto open = FindOpen(handle);
  if (open == handles_.end()) return false;
  const FakeDisk::FileId file = open->second.file;
  stamp.size = disk_.Bytes(file).size();
  stamp.modified = disk_.Modified(file);
  stamp.identity[0] = file;
  return true;
}

std::size_t FakeDosFiles::Write(Handle handle, const char* data, std::size_t size) {
  if (!Operation()) return 0;
  if (handle == kStandardOutput) {
    Console& console = current().console;
    std::size_t count = size;
    if (console.limit) {
      // With a limit of 10 and 8 bytes already written, a write of 5 takes 2. The inner min gives
      // 0 instead of wrapping when the output is already longer than the limit.
      count = std::min(size, *console.limit - std::min(*console.limit, console.output.size()));
    }
    console.output.append(data, count);
    return count;
  }
  auto open = FindOpen(handle);
  if (open == handles_.end() || !open->second.writing) return 0;
  OpenFile& file = open->second;
  Faults faults = FaultsOf(file.fault_key);
  std::size_t count = size;
  // Writes are counted per open handle, from 1, unlike reads.
  if (++file.writes == faults.failing_write) {
    count = std::min(size, faults.bytes_taken_by_failing_write);
  }
  if (faults.capacity) {
    // Room is measured from the position of this write: a capacity of 5 at position 3 leaves 2
    // bytes.
    count = std::min(count, *faults.capacity - std::min(*faults.capacity, file.position));
  }
  if (!faults.lost_writes) {
    disk_.Write(file.file, faults.misdirected_writes ? 0 : file.position,
                std::string_view(data, count));
  }
  // The position moves on even when the write was lost or went to offset 0. The caller gets the
  // full count and no reason, and can notice only by reading the file back.
  file.position += count;
  if (count < size) GiveReason("write", file.path);
  return count;
}

CommitResult FakeDosFiles::Commit(Handle handle) {
  if (!Operation()) return CommitResult::kFailed;
  // Called before anything is committed, so a test sees the disk as it stands just ahead of each
  // commit, including one that will fail.
  if (on_commit_) on_commit_();
  if (IsConsole(handle)) return CommitResult::kNotSupported;
  auto open = FindOpen(handle);
  if (open == handles_.end()) return CommitResult::kFailed;
  ++commits_;
  const CommitResult result = FaultsOf(open->second.fault_key).commit;
  // Only kDone reaches the disk. After the other results the data stays pending and visible, and
  // only kFailed leaves a reason.
  if (result == CommitResult::kDone) disk_.CommitFile(open->second.file);
  if (result == CommitResult::kFailed) GiveReason("commit", open->second.path);
  return result;
}

bool FakeDosFiles::Close(Handle handle) {
  if (!Operation(/*interrupt_point=*/false)) return false;
  if (IsConsole(handle)) return true;
  auto open = FindOpen(handle);
  if (open == handles_.end()) return false;
  bool failing = FaultsOf(open->second.fault_key).failing_close;
  if (failing) GiveReason("close", open->second.path);
  // The handle is gone even when the close fails, so a second Close on it finds nothing. The fault
  // and the path are read first, because erasing makes `open` invalid. Closing commits nothing.
  handles_.erase(open);
  return !failing;
}

bool FakeDosFiles::Exists(std::string_view path) {
  if (!Operation()) return false;
  return disk_.Find(path) != nullptr;
}

// Compares files and not names, and looks at the handles of both processes, so a writer in one
// blocks a rename, removal or update in the other.
bool FakeDosFiles::OpenForWriting(const std::string& key) const {
  const FakeDisk::Entry* entry = disk_.Find(key);
  return entry != nullptr && entry->kind == FakeDisk::Kind::kFile &&
         std::any_of(handles_.begin(), handles_.end(), [&](const auto& open) {
           return open.second.writing && open.second.file == entry->file;
         });
}

bool FakeDosFiles::Rename(std::string_view from, std::string_view to) {
  if (!Operation()) return false;
  std::string from_key = Key(from);
  std::string to_key = Key(to);
  // disk_.Rename comes last because it alone changes anything. A name without a drive letter
  // counts as a drive apart, so moving between it and "A:\X" is refused. The fault may be set on
  // either name.
  if (!disk_.FolderOfExists(to_key) || DriveOf(from_key) != DriveOf(to_key) ||
      OpenForWriting(from_key) || FaultsOf(from_key).failing_rename ||
      FaultsOf(to_key).failing_rename || !disk_.Rename(from, to)) {
    log_.push_back("refused rename " + from_key + " to " + to_key);
    GiveReason("rename", from, to);
    return false;
  }
  log_.push_back("rename " + from_key + " to " + to_key);
  return true;
}

bool FakeDosFiles::Remove(std::string_view path) {
  if (!Operation()) return false;
  std::string key = Key(path);
  if (OpenForWriting(key) || FaultsOf(key).failing_remove || !disk_.Remove(key)) {
    log_.push_back("refused remove " + key);
    GiveReason("removal", path);
    return false;
  }
  log_.push_back("remove " + key);
  return true;
}

Handle FakeDosFiles::CreateNew(std::string_view path) {
  if (!Operation()) return kNoHandle;
  std::string key = Key(path);
  std::optional<FakeDisk::FileId> created;
  // Create gets the path and not the key, so that the disk remembers the name as it was spelled.
  if (FaultsOf(key).refuse_open || !(created = disk_.Create(path))) {
    log_.push_back("refused create " + key);
    GiveReason("creation", path);
    return kNoHandle;
  }
  log_.push_back("create " + key);
  return Open(OpenFile{
      .file = *created, .key = key, .fault_key = key, .path = std::string(path), .writing = true});
}

bool FakeDosFiles::Seek(Handle handle, std::uint32_t offset) {
  if (!Operation()) return false;
  auto open = FindOpen(handle);
  if (open == handles_.end()) return false;
  // The offset is not checked against the length of the file. Past the end a read gives no bytes,
  // while a write makes the file grow.
  open->second.position = offset;
  return true;
}

std::string FakeDosFiles::FoundName(std::string_view path) {
  if (!Operation()) return "";
  return disk_.SpellingOf(path);
}

bool FakeDosFiles::ExistsExactly(std::string_view path) { return Exists(path); }

CommitResult FakeDosFiles::CommitFolder(std::string_view path) {
  if (!Operation()) return CommitResult::kFailed;
  if (on_commit_) on_commit_();
  std::string key = Key(path);
  log_.push_back("commit folder of " + key);
  ++commits_;
  // One result holds for all folders. The path only says which folder is meant, so it may name an
  // entry that was renamed or removed.
  if (folder_commit_ == CommitResult::kDone) disk_.CommitFolder(key);
  if (folder_commit_ == CommitResult::kFailed) GiveReason("folder commit", path);
  return folder_commit_;
}

bool FakeDosFiles::LockDrive(char drive) {
  if (!Operation()) return false;
  if (locks_refused_) {
    log_.push_back(std::string("refused lock ") + drive);
    return false;
  }
  log_.push_back(std::string("lock ") + drive);
  locked_.push_back(drive);
  return true;
}

void FakeDosFiles::WaitForDrive(char drive) {
  if (!Operation()) return;
  log_.push_back(std::string("wait for ") + drive);
  ++waits_;
  if (in_inner_) {
    // The outer process, which this one waits for, cannot go on until this
    // one returns: it is ended here, for the test to start it again.
    EndProcess(kWaitedForOuter);
    throw ProgramEnded{kWaitedForOuter};
  }
  // Runs once the wait is logged and counted, so a test can change things while the outer process
  // waits.
  if (on_wait_) on_wait_();
}

// Process 3 gets "fake process 3" and a line end. JudgeOwner compares the whole text, so a mark
// that was cut short matches no process.
std::string FakeDosFiles::MarkOf(const Process& process) {
  return "fake process " + std::to_string(process.number) + "\n";
}

std::string FakeDosFiles::OwnerMark() { return MarkOf(current()); }

OwnerState FakeDosFiles::JudgeOwner(std::string_view mark) {
  // An ended process is told that the owner still runs, so it does not go on to act as if the
  // owner were gone.
  if (!Operation()) return OwnerState::kRunning;
  auto named = [&](const std::vector<std::string>& marks) {
    return std::find(marks.begin(), marks.end(), mark) != marks.end();
  };
  // Foreign marks are looked up first, so a mark listed both as foreign and as running is judged
  // foreign.
  if (named(foreign_)) return OwnerState::kForeign;
  auto runs = [&](const Process& process) { return !process.ended && mark == MarkOf(process); };
  return named(running_) || runs(outer_) || (inner_ && runs(*inner_)) ? OwnerState::kRunning
                                                                       : OwnerState::kGone;
}

void FakeDosFiles::Tell(std::string_view line) {
  if (!current().ended) told_.emplace_back(line);
}

void FakeDosFiles::Explain(const Failure& failure) {
  if (current().ended) return;
  explained_.emplace_back(failure.action, std::string(failure.path));
  explained_failures_.push_back({failure.action, std::string(failure.path), failure.reason});
}

void FakeDosFiles::GiveReason(std::string_view what, std::string_view path,
                              std::string_view other) {
  Reason reason;
  // The number is the outer process's count, which stands still while the inner one runs.
  reason.why = std::string(what) + " refused at service " + std::to_string(operations_);
  reason.places[0].path = std::string(path);
  reason.places[1].path = std::string(other);
  if (host_folder_) {
    reason.why = host_why_;
    for (Reason::Place& place : reason.places) {
      // An empty path, such as the second place of anything but a rename, gets no host location.
      if (!place.path.empty()) place.where = *host_folder_ + place.path;
    }
  }
  // Recorded before the move below, which leaves `reason` without its text.
  refusal_reasons_.push_back(reason.why);
  SetReason(std::move(reason));
}

// Succeeds for any drive and work, leaves `why` as it was, and is neither counted nor logged as a
// service.
bool FakeDosFiles::PrepareDrive(std::string_view path, DriveWork work, Reason& why) {
  static_cast<void>(path);
  static_cast<void>(work);
  static_cast<void>(why);
  return true;
}

}  // namespace dosfs
