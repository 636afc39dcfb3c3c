#include "host/host_files.h"

#include <algorithm>

#include "builder/boot_files.h"
#include "builder/replacement_record.h"
#include "dosfs/dos_path.h"
#include "dosfs/program_end.h"
#include "host/explanations.h"
#include "host/owner_mark.h"

namespace host {

namespace {

using dosfs::Handle;
using dosfs::kNoHandle;
using Status = Place::Status;

bool Interruptible() { return dosfs::ProgramEnd::may_interrupt(); }

// How long a drive's lock is tried for at a time, and for how long it is
// waited for before a lock that no running startwright's record explains
// is told (some 2 s).
constexpr int kLockTryMilliseconds = 50;
constexpr int kLockTriesBeforeTelling = 40;

// Host names as a line lists them: "A, B, C".
std::string Listed(const std::vector<std::string>& names) {
  std::string listed;
  for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + name;
  return listed;
}

}  // namespace

HostFiles::HostFiles(Drives drives, HostSystem& system)
    : DosFiles({dosfs::kHostSizes, nullptr, this}),
      system_(system),
      drives_(std::move(drives)),
      standard_input_{nullptr, system.StandardInput(), "", ""},
      standard_output_{nullptr, system.StandardOutput(), "", ""} {}

void HostFiles::ActOnInterrupt() {
  if (!system_.InterruptPending() || !dosfs::ProgramEnd::may_interrupt()) return;
  dosfs::ProgramEnd::CleanUpForInterrupt();
  system_.ExitAfterInterrupt();
}

void HostFiles::ActOnRefusalInterrupt() {
  // A system may wait a moment for a file that another program holds
  // before it refuses (Windows): an interrupt ends that wait, and ends the
  // program here, not as the failure of a step.
  ActOnInterrupt();
}

void HostFiles::NoteAmbiguity(std::string_view path, const Place& place) {
  if (place.also_matching.empty() || !ambiguities_noted_.insert(dosfs::UpperCaseName(path)).second) {
    return;
  }
  system_.WriteErrorLine("startwright: " + std::string(path) + " matches more than one file; using " +
                         place.host_path + ", not " + Listed(place.also_matching));
}

std::optional<HostFiles::Located> HostFiles::Resolve(std::string_view path, Lookup lookup) {
  const dosfs::DosPath parsed = dosfs::ParseDosPath(path);
  auto drive = drives_.find(parsed.drive);
  if (drive == drives_.end() || parsed.names.empty()) {
    Refuse(path, "", parsed.names.empty() ? "no file name"
                                          : std::string("drive ") + parsed.drive + ": has no folder");
    return std::nullopt;
  }
  Place place = drive->second->Find(parsed.names, lookup == Lookup::kExact);
  if (lookup == Lookup::kNoted) NoteAmbiguity(path, place);
  if (place.status == Status::kNoFolder) {
    Refuse(path, place.host_path, system_.ReasonFor(Trouble::kNoFolder));
    return std::nullopt;
  }
  return Located{drive->second.get(), std::move(place)};
}

HostFiles::OpenFile* HostFiles::Find(Handle handle) {
  if (handle == dosfs::kStandardInput) return &standard_input_;
  if (handle == dosfs::kStandardOutput) return &standard_output_;
  auto open = open_files_.find(handle);
  return open == open_files_.end() ? nullptr : &open->second;
}

Handle HostFiles::Add(OpenFile file) {
  open_files_[next_handle_] = std::move(file);
  return next_handle_++;
}

void HostFiles::Refuse(std::string_view path, std::string where, std::string why) {
  SetReason(RefusalAt(path, std::move(where), std::move(why)));
}

void HostFiles::NoteFailure(const OpenFile& file, std::string reason) {
  Refuse(file.dos_path, file.drive != nullptr ? file.host_path : "", std::move(reason));
}

Handle HostFiles::OpenExisting(std::string_view path) {
  ActOnInterrupt();
  std::optional<Located> found = Resolve(path);
  if (!found) return kNoHandle;
  std::string reason;
  std::optional<Drive::File> file = found->drive->Open(found->place, reason);
  if (!file) {
    Refuse(path, found->place.host_path, std::move(reason));
    // What the drive remembers may be out of date: another invocation may
    // have just made or removed the file, unless this one holds the drive's
    // lock.
    if (locked_.count(found->drive) == 0) found->drive->Forget();
    return kNoHandle;
  }
  return Add({found->drive, *file, std::string(path), found->place.host_path});
}

Handle HostFiles::CreateReplacement(std::string_view path, std::string_view temporary) {
  ActOnInterrupt();
  std::optional<Located> target = Resolve(path);
  if (!target) return kNoHandle;
  const std::string& target_path = target->place.host_path;
  Entry old;
  std::string reason;
  if (!target->drive->Inspect(target->place, old, reason)) {
    Refuse(path, target_path, std::move(reason));
    return kNoHandle;
  }
  // A link is replaced as an entry; anything else must be a writable file.
  if (old.kind == Entry::Kind::kFolder || old.kind == Entry::Kind::kOther) {
    Refuse(path, target_path, std::string(kNotARegularFile));
    return kNoHandle;
  }
  if (old.kind == Entry::Kind::kFile && old.read_only) {
    Refuse(path, target_path, "the file is read-only");
    return kNoHandle;
  }
  std::optional<Located> fresh = Resolve(temporary, Lookup::kQuiet);
  if (!fresh) {
    // The temporary's refusal is the replacement's.
    dosfs::Reason refused = TakeReason();
    refused.places[0].path = std::string(path);
    SetReason(std::move(refused));
    return kNoHandle;
  }
  std::optional<Drive::File> file = fresh->drive->Create(fresh->place, old, false, reason);
  if (!file) {
    ActOnRefusalInterrupt();
    Refuse(path, fresh->place.host_path, std::move(reason));
    return kNoHandle;
  }
  return Add({fresh->drive, *file, std::string(path), fresh->place.host_path});
}

Handle HostFiles::OpenForUpdate(std::string_view path) {
  ActOnInterrupt();
  std::optional<Located> found = Resolve(path, Lookup::kExact);
  if (!found) return kNoHandle;
  std::string reason = system_.ReasonFor(Trouble::kNoSuchFile);
  std::optional<Drive::File> file;
  if (found->place.status == Status::kExists) file = found->drive->OpenForUpdate(found->place, reason);
  if (!file) {
    Refuse(path, found->place.host_path, std::move(reason));
    return kNoHandle;
  }
  return Add({found->drive, *file, std::string(path), found->place.host_path});
}

long HostFiles::Read(Handle handle, char* data, std::size_t size) {
  ActOnInterrupt();
  OpenFile* file = Find(handle);
  if (file == nullptr || handle == dosfs::kStandardOutput) return -1;
  for (;;) {
    std::string reason;
    const bool interruptible = Interruptible();
    long count = file->drive
                     ? file->drive->Read(file->file, data, size, interruptible, reason)
                     : system_.Read(file->file.system_handle(), data, size, interruptible, reason);
    if (count == kInterrupted) {
      ActOnInterrupt();
      continue;
    }
    if (count < 0) NoteFailure(*file, std::move(reason));
    return count;
  }
}

std::size_t HostFiles::Write(Handle handle, const char* data, std::size_t size) {
  ActOnInterrupt();
  OpenFile* file = Find(handle);
  if (file == nullptr || handle == dosfs::kStandardInput) return 0;
  std::size_t done = 0;
  while (done < size) {
    std::string reason;
    const char* rest = data + done;
    const bool interruptible = Interruptible();
    long count =
        file->drive
            ? file->drive->Write(file->file, rest, size - done, interruptible, reason)
            : system_.Write(file->file.system_handle(), rest, size - done, interruptible, reason);
    if (count > 0) {
      done += static_cast<std::size_t>(count);
    } else if (count == kInterrupted) {
      ActOnInterrupt();
    } else {
      NoteFailure(*file, count == 0 ? system_.ReasonFor(Trouble::kNoRoom) : std::move(reason));
      break;
    }
  }
  return done;
}

dosfs::CommitResult HostFiles::Commit(Handle handle) {
  ActOnInterrupt();
  OpenFile* file = Find(handle);
  if (file == nullptr) return dosfs::CommitResult::kFailed;
  // The console has nothing to commit: a pipe's flush would wait for its reader.
  if (file->drive == nullptr) return dosfs::CommitResult::kNotSupported;
  std::string reason;
  dosfs::CommitResult result = file->drive->Commit(file->file, reason);
  if (result == dosfs::CommitResult::kFailed) NoteFailure(*file, std::move(reason));
  return result;
}

bool HostFiles::Close(Handle handle) {
  // Not a place to act on an interrupt: a close may come from a destructor.
  if (handle == dosfs::kStandardInput || handle == dosfs::kStandardOutput) return true;
  auto open = open_files_.find(handle);
  if (open == open_files_.end()) return false;
  std::string reason;
  bool closed = open->second.drive->Close(open->second.file, reason);
  if (!closed) NoteFailure(open->second, std::move(reason));
  open_files_.erase(open);
  return closed;
}

Handle HostFiles::CreateNew(std::string_view path) {
  ActOnInterrupt();
  std::optional<Located> found = Resolve(path, Lookup::kQuiet);
  if (!found) return kNoHandle;
  std::string reason = system_.ReasonFor(Trouble::kNameTaken);
  std::optional<Drive::File> file;
  if (found->place.status != Status::kExists) {
    file = found->drive->Create(found->place, {}, true, reason);
  }
  // A file made only where nothing stands is where one invocation takes its
  // turn before another: what the drive listed before may be out of date,
  // unless this invocation holds the drive's lock and made the file.
  if (!file || locked_.count(found->drive) == 0) found->drive->Forget();
  if (!file) {
    ActOnRefusalInterrupt();
    Refuse(path, found->place.host_path, std::move(reason));
    return kNoHandle;
  }
  return Add({found->drive, *file, std::string(path), found->place.host_path});
}

bool HostFiles::Seek(Handle handle, std::uint32_t offset) {
  ActOnInterrupt();
  OpenFile* file = Find(handle);
  if (file == nullptr || file->drive == nullptr) return false;
  std::string reason;
  if (file->drive->Seek(file->file, offset, reason)) return true;
  NoteFailure(*file, std::move(reason));
  return false;
}

bool HostFiles::StampOf(Handle handle, dosfs::FileStamp& stamp) {
  OpenFile* file = Find(handle);
  return file != nullptr && file->drive != nullptr && file->drive->Stamp(file->file, stamp);
}

bool HostFiles::Exists(std::string_view path) {
  ActOnInterrupt();
  std::optional<Located> found = Resolve(path, Lookup::kQuiet);
  return found && found->place.status == Status::kExists;
}

std::string HostFiles::FoundName(std::string_view path) {
  ActOnInterrupt();
  std::optional<Located> found = Resolve(path);
  return found && found->place.status == Status::kExists ? found->place.name : "";
}

bool HostFiles::MatchesOneEntry(std::string_view path) {
  ActOnInterrupt();
  if (!system_.RefusesCaseTwins()) return true;
  std::optional<Located> found = Resolve(path, Lookup::kQuiet);
  if (!found || found->place.also_matching.empty()) return true;
  std::vector<std::string> names = found->place.also_matching;
  names.push_back(found->place.name);
  std::sort(names.begin(), names.end());
  system_.WriteErrorLine("startwright: " + std::string(path) + " matches more than one file (" +
                         Listed(names) + "): keep one");
  return false;
}

bool HostFiles::ExistsExactly(std::string_view path) {
  ActOnInterrupt();
  std::optional<Located> found = Resolve(path, Lookup::kExact);
  return found && found->place.status == Status::kExists;
}

bool HostFiles::IsLink(std::string_view path) {
  ActOnInterrupt();
  std::optional<Located> found = Resolve(path, Lookup::kExact);
  if (!found || found->place.status != Status::kExists) return false;
  Entry entry;
  std::string reason;
  return found->drive->Inspect(found->place, entry, reason) && entry.kind == Entry::Kind::kLink;
}

dosfs::Twins HostFiles::DropTwin(std::string_view keep, std::string_view drop) {
  ActOnInterrupt();
  std::optional<Located> kept = Resolve(keep, Lookup::kExact);
  std::optional<Located> dropped = Resolve(drop, Lookup::kExact);
  if (!kept || !dropped || kept->drive != dropped->drive ||
      kept->place.status != Status::kExists || dropped->place.status != Status::kExists) {
    return dosfs::Twins::kNotTwins;
  }
  std::string reason;
  if (kept->drive->DropTwin(kept->place, dropped->place, reason)) return dosfs::Twins::kDropped;
  return dosfs::Twins::kNotTwins;
}

bool HostFiles::Rename(std::string_view from, std::string_view to) {
  ActOnInterrupt();
  std::optional<Located> source = Resolve(from, Lookup::kExact);
  if (!source) return false;
  std::optional<Located> target = Resolve(to, Lookup::kExact);
  if (!target) return false;
  std::string reason;
  if (source->place.status != Status::kExists) {
    reason = system_.ReasonFor(Trouble::kNoSuchFile);
  } else if (target->place.status == Status::kExists) {
    reason = system_.ReasonFor(Trouble::kNameTaken);
  } else if (source->drive != target->drive) {
    reason = system_.ReasonFor(Trouble::kOtherDrive);
  } else if (source->drive->Move(source->place, target->place, reason)) {
    return true;
  } else {
    ActOnRefusalInterrupt();
  }
  dosfs::Reason refused = RefusalAt(from, source->place.host_path, std::move(reason));
  refused.places[1] = {std::string(to), target->place.host_path};
  SetReason(std::move(refused));
  return false;
}

bool HostFiles::Remove(std::string_view path) {
  ActOnInterrupt();
  std::optional<Located> found = Resolve(path, Lookup::kExact);
  if (!found) return false;
  if (found->place.status != Status::kExists) {
    Refuse(path, found->place.host_path, system_.ReasonFor(Trouble::kNoSuchFile));
    return false;
  }
  std::string reason;
  if (found->drive->Remove(found->place, reason)) return true;
  ActOnRefusalInterrupt();
  Refuse(path, found->place.host_path, std::move(reason));
  return false;
}

dosfs::CommitResult HostFiles::CommitFolder(std::string_view path) {
  ActOnInterrupt();
  std::optional<Located> found = Resolve(path, Lookup::kQuiet);
  if (!found) return dosfs::CommitResult::kFailed;
  std::string reason;
  dosfs::CommitResult result = found->drive->CommitFolder(found->place, reason);
  if (result == dosfs::CommitResult::kFailed) {
    Refuse(path, system_.FolderOf(found->place.host_path), std::move(reason));
  }
  return result;
}

void HostFiles::SayWaiting(char letter, const Drive& drive, std::optional<std::uint64_t> pid) {
  if (!waits_told_.insert(letter).second) return;
  const std::string who =
      pid ? "another startwright (process " + std::to_string(*pid) + ")" : "another startwright";
  system_.WriteErrorLine("startwright: waiting for " + who + " to finish with drive " + letter +
                         ": (" + drive.location() + ")");
}

void HostFiles::SayLockedByAnother(char letter, const Drive& drive) {
  if (!waits_told_.insert(letter).second) return;
  system_.WriteErrorLine(std::string("startwright: drive ") + letter + ": " + drive.location() +
                         " is locked by another program; waiting (Ctrl-C to stop)");
}

std::optional<std::uint64_t> HostFiles::RunningRecordOwner(char letter) {
  if (letter != builder::kFloppyDrive) return std::nullopt;
  const ProcessMark mine = system_.ThisProcess();
  for (std::string_view path : {builder::kRecordPath, builder::kPendingRecordPath}) {
    const builder::FoundRecord found = builder::ReadRecord(*this, *this, path);
    if (found.kind != builder::FoundRecord::Kind::kValid || found.slot.owner == OwnerMark()) continue;
    std::optional<ProcessMark> theirs = ParseMark(found.slot.owner);
    if (theirs && JudgeMark(mine, *theirs, system_) == dosfs::OwnerState::kRunning) {
      return theirs->pid;
    }
  }
  return std::nullopt;
}

void HostFiles::TellLockWait(char letter, const Drive& drive, int tries) {
  if (waits_told_.count(letter) != 0) return;
  if (tries != 0 && tries != kLockTriesBeforeTelling) return;
  if (std::optional<std::uint64_t> pid = RunningRecordOwner(letter)) {
    SayWaiting(letter, drive, pid);
  } else if (tries == kLockTriesBeforeTelling) {
    SayLockedByAnother(letter, drive);
  }
}

bool HostFiles::PrepareDrive(std::string_view path, dosfs::DriveWork work, dosfs::Reason& why) {
  ActOnInterrupt();
  std::string reason;
  std::string where;
  if (work == dosfs::DriveWork::kRepair) {
    auto drive = drives_.find(dosfs::ParseDosPath(path).drive);
    if (drive == drives_.end() || drive->second->Repair(reason)) return true;
    where = drive->second->location();
  } else {
    std::optional<Located> found = Resolve(path, Lookup::kQuiet);
    if (!found) return true;  // the write itself says why
    if (found->drive->ReadyForWriting(work == dosfs::DriveWork::kCheckAfterCut, reason)) return true;
    where = found->place.host_path;
  }
  why = RefusalAt(path, std::move(where), std::move(reason));
  return false;
}

bool HostFiles::LockDrive(char letter) {
  ActOnInterrupt();
  auto drive = drives_.find(letter);
  if (drive == drives_.end() || letter == 0) return false;
  std::string reason;
  LockResult result = drive->second->Lock(/*wait=*/false, reason);
  // Another startwright that holds the lock has its record on the drive,
  // or makes it at once: it is told where the record names it at first or
  // after a while; a lock that no record explains is another program's.
  const bool waited = result == LockResult::kHeld;
  for (int tries = 0; result == LockResult::kHeld; ++tries) {
    TellLockWait(letter, *drive->second, tries);
    ActOnInterrupt();
    system_.Pause(kLockTryMilliseconds);
    ActOnInterrupt();
    result = drive->second->Lock(/*wait=*/false, reason);
  }
  // What was read of the drive while another held it (its record) is out
  // of date: whoever held it has changed the drive meanwhile.
  if (waited) drive->second->Forget();
  if (result != LockResult::kLocked) return false;
  locked_.insert(drive->second.get());
  return true;
}

void HostFiles::WaitForDrive(char letter) {
  ActOnInterrupt();
  auto drive = drives_.find(letter);
  if (drive == drives_.end()) return;
  SayWaiting(letter, *drive->second, running_owner_pid_);
  system_.Pause(50);
  // Whoever was waited for has changed the drive meanwhile.
  drive->second->Forget();
  ActOnInterrupt();
}

std::string HostFiles::OwnerMark() { return FormatMark(system_.ThisProcess()); }

dosfs::OwnerState HostFiles::JudgeOwner(std::string_view mark) {
  ActOnInterrupt();
  std::optional<ProcessMark> theirs = ParseMark(mark);
  dosfs::OwnerState state = theirs ? JudgeMark(system_.ThisProcess(), *theirs, system_)
                                   : dosfs::OwnerState::kForeign;
  if (state == dosfs::OwnerState::kForeign) foreign_owner_ = std::string(mark);
  running_owner_pid_.reset();
  if (state == dosfs::OwnerState::kRunning) running_owner_pid_ = theirs->pid;
  return state;
}

void HostFiles::Tell(std::string_view line) { system_.WriteErrorLine(std::string(line)); }

void HostFiles::TellStaysAside(std::string_view destination, std::string_view aside,
                               const dosfs::Reason& reason) {
  system_.WriteErrorLine("startwright: " + std::string(destination) + " stays at " +
                         std::string(aside) + " (" + ReasonFor(reason, aside) +
                         "): the next run puts it back");
}

void HostFiles::Explain(const dosfs::Failure& failure) {
  switch (failure.action) {
    case dosfs::Action::kTold: return;
    case dosfs::Action::kKeepRecord:
      system_.WriteErrorLine("startwright: a:\\STARTWR.REC is kept (" +
                             ReasonFor(failure.reason, failure.path) +
                             "): the next run finishes what this one could not");
      return;
    case dosfs::Action::kInUse: {
      std::optional<ProcessMark> owner = ParseMark(foreign_owner_);
      system_.WriteErrorLine(owner ? "startwright: drive A: is in use by startwright on " +
                                         owner->host + " (process " +
                                         std::to_string(owner->pid) + ")"
                                   : "startwright: drive A: is in use by startwright elsewhere");
      return;
    }
    case dosfs::Action::kNotARecord:
    case dosfs::Action::kReadBack: {
      // Nothing refused: the file is not what it should be.
      std::optional<Located> found = Resolve(failure.path, Lookup::kQuiet);
      const dosfs::Failure told = {
          failure.action, failure.path,
          RefusalAt(failure.path, found ? found->place.host_path : "",
                    failure.action == dosfs::Action::kNotARecord
                        ? "not a startwright record; rename or remove it"
                        : "it reads back different from what was written")};
      system_.WriteErrorLine(ExplanationOf(told));
      return;
    }
    default: break;
  }
  system_.WriteErrorLine(ExplanationOf(failure));
}

}  // namespace host
