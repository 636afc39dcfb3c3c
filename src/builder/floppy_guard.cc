#include "builder/floppy_guard.h"

#include "builder/replacement_steps.h"
#include "builder/whole_file.h"
#include "textio/reports.h"
#include "textio/text_helpers.h"

namespace builder {

namespace {

const BootFile* const kBootFiles[] = {&kStartupFile, &kSystemFile};

// Where the drive cannot be locked, a file at the pending record's name may
// be another invocation's record in the making: it is taken for a leftover
// only once it has stood unchanged for this many waits (some 2 s) and
// names no owner that still runs.
constexpr int kWaitsForAPendingRecord = 40;
// Where the drive cannot be locked, how often a record is tried before the
// run gives up on making it.
constexpr int kCreationsTried = 5;

}  // namespace

FloppyGuard::FloppyGuard(dosfs::DosFiles& files, dosfs::DriveCoordination& drive,
                         textio::OutputStream& console)
    : files_(files), drive_(drive), console_(console), record_(files) {
  dosfs::ProgramEnd::SetCleanup(this);
}

FloppyGuard::~FloppyGuard() { dosfs::ProgramEnd::SetCleanup(nullptr); }

void FloppyGuard::TakeFloppy() {
  taken_ = true;
  drive_locked_ = drive_.LockDrive(kFloppyDrive);
  if (dosfs::kSharedDrives) {
    for (const BootFile* file : kBootFiles) RefuseSeveralMatches(file->destination, file->destination);
  }
  for (;;) {
    if (!ClearWay()) continue;
    RecordSlot& slot = record_.Draft();
    slot.owner = drive_.OwnerMark();
    if (!ChooseNames(files_, slot)) FailToTake({dosfs::Action::kRecordFailed, kRecordPath, {}});
    switch (record_.Create()) {
      case ReplacementRecord::Made::kMade:
        if (NamesStillHold(record_.slot())) return;
        break;
      case ReplacementRecord::Made::kTaken: continue;
      case ReplacementRecord::Made::kFailed:
        // Where the drive is not locked, another invocation's record may
        // have come and gone just when this one was made: a few more tries.
        if (dosfs::kSharedDrives && !drive_locked_ && ++failed_creations_ < kCreationsTried) {
          drive_.WaitForDrive(kFloppyDrive);
          continue;
        }
        FailToTake(record_.failure());
    }
    // Another invocation changed the floppy between the choice of the names
    // and the record: the record is given up and made again.
    record_.GiveUp();
  }
}

bool FloppyGuard::ClearWay() {
  using Kind = FoundRecord::Kind;
  const FoundRecord found = ReadRecord(files_, drive_);
  switch (found.kind) {
    case Kind::kNone: break;
    case Kind::kLink:
      if (dosfs::kSharedDrives) RefuseLink(found.path);
      break;
    case Kind::kUnreadable:
      FailToTake({dosfs::Action::kRecordFailed, kRecordPath, found.reason});
    case Kind::kNotARecord: FailToTake({dosfs::Action::kNotARecord, kRecordPath, {}});
    case Kind::kValid:
      switch (OwnerOf(found)) {
        case dosfs::OwnerState::kForeign:
          FailToTake({dosfs::Action::kInUse, kRecordPath, {}});
        case dosfs::OwnerState::kRunning: drive_.WaitForDrive(kFloppyDrive); break;
        case dosfs::OwnerState::kGone: TakeOver(found); break;
      }
      return false;
  }
  if (!ClearPendingRecord()) return false;
  // A floppy whose file system is damaged is written nowhere, the record
  // included: the run fails as a write of its first file.
  PrepareFloppy(dosfs::DriveWork::kCheck);
  return true;
}

void FloppyGuard::PrepareFloppy(dosfs::DriveWork work) {
  dosfs::Reason why;
  if (!drive_.PrepareDrive(kStartupFile.destination, work, why)) {
    textio::ReportWriteError(
        files_, console_, kStartupFile.destination,
        {dosfs::Action::kWrite, kStartupFile.destination, std::move(why)});
  }
}

dosfs::OwnerState FloppyGuard::OwnerOf(const FoundRecord& found) {
  // A record from DOS names no owner: DOS runs one program at a time, so
  // whoever made it has ended. One that names this invocation is what it
  // could not remove of its own.
  if (found.slot.owner.empty() || found.slot.owner == drive_.OwnerMark()) {
    return dosfs::OwnerState::kGone;
  }
  return drive_.JudgeOwner(found.slot.owner);
}

void FloppyGuard::TakeOver(const FoundRecord& found) {
  if (!dosfs::kSharedDrives || drive_locked_) return FinishEarlierRun(found);
  // Where the drive is not locked, others may find the record at the same
  // moment, or its run may just have finished it: it is moved to the
  // pending name first, which only one invocation can do, and finished from
  // there where it is still the record judged.
  if (!files_.Rename(found.path, kPendingRecordPath)) return drive_.WaitForDrive(kFloppyDrive);
  const FoundRecord taken = ReadRecord(files_, drive_, kPendingRecordPath);
  if (taken.kind == FoundRecord::Kind::kValid && taken.bytes == found.bytes) {
    return FinishEarlierRun(taken);
  }
  // Another invocation's record came in its place meanwhile: it goes back.
  files_.Rename(kPendingRecordPath, kRecordPath);
  drive_.WaitForDrive(kFloppyDrive);
}

bool FloppyGuard::ClearPendingRecord() {
  using Kind = FoundRecord::Kind;
  const FoundRecord pending = ReadRecord(files_, drive_, kPendingRecordPath);
  if (pending.kind == Kind::kNone) {
    pending_waits_ = 0;
    return true;
  }
  if (dosfs::kSharedDrives && pending.kind == Kind::kLink) RefuseLink(pending.path);
  // Only a host takes a record over to this name (see TakeOver): on DOS a
  // file here is always a record whose run ended before it took its name,
  // which has made nothing else yet.
  const bool whole = dosfs::kSharedDrives && pending.kind == Kind::kValid;
  const dosfs::OwnerState owner = whole ? OwnerOf(pending) : dosfs::OwnerState::kGone;
  if (owner == dosfs::OwnerState::kForeign) {
    FailToTake({dosfs::Action::kInUse, kPendingRecordPath, {}});
  }
  // Where the drive is not locked, a file here may be another invocation's
  // record in the making, or one it took over to finish: it is waited for
  // while its owner runs, and until it has stood unchanged a while.
  if (dosfs::kSharedDrives && !drive_locked_) {
    pending_waits_ = pending.bytes == pending_seen_ ? pending_waits_ + 1 : 0;
    pending_seen_ = pending.bytes;
    if (owner == dosfs::OwnerState::kRunning || pending_waits_ < kWaitsForAPendingRecord) {
      drive_.WaitForDrive(kFloppyDrive);
      return false;
    }
  }
  // A whole record here is one whose run ended before it took the record's
  // name, or that was taken over and not finished: it is finished. Anything
  // else is a leftover.
  if (whole && owner == dosfs::OwnerState::kGone) {
    FinishEarlierRun(pending);
  } else {
    RemoveLeftover(pending.path);
  }
  return false;
}

void FloppyGuard::RemoveLeftover(const std::string& path) {
  // What a cut run left in the file system goes while the leftover that
  // shows a run was cut still stands.
  PrepareFloppy(dosfs::DriveWork::kCheckAfterCut);
  dosfs::Reason why;
  bool gone = drive_.PrepareDrive(path, dosfs::DriveWork::kRepair, why);
  if (gone && !files_.Remove(path)) {
    why = files_.TakeReason();
    // Where the drive is not locked, another invocation may have taken the
    // same leftover away first.
    gone = !drive_locked_ && !files_.Exists(path);
  }
  if (gone && files_.CommitFolder(path) == dosfs::CommitResult::kFailed) {
    why = files_.TakeReason();
    gone = false;
  }
  if (!gone) {
    textio::ReportWriteError(files_, console_, kStartupFile.destination,
                             {dosfs::Action::kWrite, path, std::move(why)});
  }
}

void FloppyGuard::FinishEarlierRun(const FoundRecord& found) {
  if (dosfs::kSharedDrives) {
    for (std::size_t at = 0; at < 2; ++at) {
      for (const std::string* name : {&found.slot.files[at].fresh, &found.slot.files[at].kept}) {
        RefuseSeveralMatches(OnFloppy(*name), kBootFiles[at]->destination);
      }
    }
  }
  Finished finished = MendCutRenames(files_, drive_, found.slot);
  if (finished.result == Finished::Result::kDone) {
    PrepareFloppy(dosfs::DriveWork::kCheckAfterCut);
    finished = FinishReplacement(files_, drive_, found.slot);
  }
  if (finished.result == Finished::Result::kStopped) {
    textio::ReportOpenError(files_, console_, kStartupFile.destination,
                            {dosfs::Action::kTold, finished.path, {}});
  }
  // The record stays until the drive is whole again, so that a repair cut
  // short is made again by the next run.
  if (finished.result == Finished::Result::kDone &&
      !drive_.PrepareDrive(found.path, dosfs::DriveWork::kRepair, finished.reason)) {
    finished.result = Finished::Result::kFailed;
    finished.path = found.path;
  }
  if (finished.result == Finished::Result::kDone) {
    dosfs::Failure left = RemoveRecord(files_, found.path);
    if (!left.path.empty()) {
      finished.result = Finished::Result::kFailed;
      finished.path = std::string(left.path);
      finished.reason = std::move(left.reason);
    }
  }
  if (finished.result != Finished::Result::kDone) {
    textio::ReportWriteError(files_, console_, kStartupFile.destination,
                             {dosfs::Action::kWrite, finished.path, finished.reason});
  }
}

bool FloppyGuard::NamesStillHold(const RecordSlot& slot) {
  // Only once the record stands does nobody else change the floppy: where
  // the drive is not locked, the names are chosen once more to be sure.
  if (!dosfs::kSharedDrives || drive_locked_) return true;
  RecordSlot again;
  if (!ChooseNames(files_, again)) return false;
  for (std::size_t at = 0; at < 2; ++at) {
    const ReplacedNames& was = slot.files[at];
    const ReplacedNames& is = again.files[at];
    if (was.destination != is.destination || was.replaces != is.replaces ||
        was.fresh != is.fresh || was.kept != is.kept) {
      return false;
    }
  }
  return true;
}

void FloppyGuard::FailToTake(dosfs::Failure cause) {
  textio::ReportOpenError(files_, console_, kStartupFile.destination, cause);
}

void FloppyGuard::RefuseSeveralMatches(std::string_view path, std::string_view reported) {
  if (!drive_.MatchesOneEntry(path)) {
    textio::ReportOpenError(files_, console_, reported,
                            {dosfs::Action::kTold, path, {}});
  }
}

void FloppyGuard::RefuseLink(const std::string& path) {
  files_.platform().explainer->Tell(
      textio::Joined({"startwright: ", path, " is a symbolic link; not followed: remove it"}));
  FailToTake({dosfs::Action::kTold, path, {}});
}

textio::OutputStream& FloppyGuard::OpenFresh(const BootFile& file) {
  if (!taken_) TakeFloppy();
  const std::size_t kind = static_cast<std::size_t>(file.kind);
  std::optional<textio::OutputStream>& fresh = fresh_[kind];
  fresh.emplace(textio::OutputStream::CreateBootDiskFile(
      files_, console_, file.destination, OnFloppy(record_.slot().files[kind].fresh)));
  return *fresh;
}

void FloppyGuard::ReadBack(const BootFile& file, FileSum& sum) {
  const textio::OutputStream& stream = *fresh_[static_cast<std::size_t>(file.kind)];
  const OnFloppy fresh(record_.slot().files[static_cast<std::size_t>(file.kind)].fresh);
  dosfs::Reason why;
  if (SumUpFile(files_, fresh, sum, &why) != WholeFile::kRead) {
    textio::ReportWriteError(files_, console_, file.destination,
                             {dosfs::Action::kRead, fresh.view(), std::move(why)});
  }
  if (sum != FileSum{stream.written(), stream.checksum()}) {
    textio::ReportWriteError(files_, console_, file.destination,
                             {dosfs::Action::kReadBack, fresh.view(), {}});
  }
}

void FloppyGuard::SumUpFiles() {
  for (std::size_t at = 0; at < 2; ++at) {
    FileSum new_sum;
    FileSum old_sum;
    ReadBack(*kBootFiles[at], new_sum);
    const ReplacedNames& names = record_.slot().files[at];
    const OnFloppy old_file(names.destination);
    dosfs::Reason why;
    if (names.replaces && SumUpFile(files_, old_file, old_sum, &why) != WholeFile::kRead) {
      textio::ReportWriteError(
          files_, console_, kBootFiles[at]->destination,
          {dosfs::Action::kRead, old_file.view(), std::move(why)});
    }
    record_.SetSums(at, new_sum, old_sum);
  }
}

void FloppyGuard::PutBootFilesInPlace() {
  // What is read back must come from the disk, not from what the system
  // remembers of the writes.
  if (files_.CommitFolder(kStartupFile.destination) == dosfs::CommitResult::kFailed) {
    textio::ReportWriteError(files_, console_, kStartupFile.destination,
                             files_.TakeFailure(dosfs::Action::kWrite, kStartupFile.destination));
  }
  // Before anything moves, the record says what each file holds, so that
  // whoever finishes the swap touches nothing else.
  SumUpFiles();
  for (std::size_t at = 0; at < 2; ++at) {
    if (!record_.Advance(Phase::kSwapping, static_cast<int>(at))) {
      textio::ReportWriteError(files_, console_, kBootFiles[at]->destination, record_.failure());
    }
    dosfs::Reason why;
    if (!SwapIn(files_, record_.slot().files[at], /*last=*/at == 1, why)) {
      const std::string_view destination = kBootFiles[at]->destination;
      textio::ReportWriteError(files_, console_, destination,
                               {dosfs::Action::kWrite, destination, std::move(why)});
    }
  }
  // Both new files stand, and no interrupt is acted on until the record says
  // so. From the moment "done" may be on the disk (its slot written whole,
  // committed or not) the run only goes forward; a write that did not go
  // through leaves the record saying what it said, and the old pair comes
  // back.
  if (!DoneWritten()) DoneWritten();  // once more, where the first did not go through
  dosfs::ProgramEnd::HoldInterrupts(false);
  if (!forward_) {
    textio::ReportWriteError(files_, console_, kSystemFile.destination, record_.failure());
  }
  FinishForward();
}

bool FloppyGuard::DoneWritten() {
  const bool committed = record_.Advance(Phase::kDone);
  forward_ = forward_ || committed || record_.written();
  return committed;
}

void FloppyGuard::FinishForward() {
  // Only once "done" is on the disk may the old files go.
  if (record_.slot().phase != Phase::kDone && !DoneWritten()) {
    record_.Keep();
    TellKept(record_.failure(), {});
    return;
  }
  // The old files go, then the record. What cannot be removed stays
  // listed, for the next invocation to remove.
  std::string failed;
  dosfs::Reason why;
  if (!RemoveKeptFiles(files_, record_.slot(), failed, why)) {
    record_.Keep();
    files_.platform().explainer->Explain({dosfs::Action::kKeepRecord, failed, std::move(why)});
    return;
  }
  const dosfs::Failure left = record_.Remove();
  if (!left.path.empty()) files_.platform().explainer->Explain(left);
}

void FloppyGuard::TellKept(const dosfs::Failure& failed, const dosfs::Reason (&refusals)[2]) {
  dosfs::Explainer& explainer = *files_.platform().explainer;
  explainer.Explain({dosfs::Action::kKeepRecord, failed.path, failed.reason});
  if (!dosfs::kSharedDrives) return;
  // What the record names that still stands stays with it, for the next
  // run to put right; an old file that could not be put back is told as
  // such, since its boot file is missing until then.
  for (std::size_t at = 0; at < 2; ++at) {
    const ReplacedNames& names = record_.slot().files[at];
    const OnFloppy destination(names.destination);
    for (const std::string* name : {&names.fresh, &names.kept}) {
      const OnFloppy path(*name);
      if (!files_.ExistsExactly(path)) continue;
      if (name == &names.kept && names.replaces && !files_.ExistsExactly(destination)) {
        explainer.TellStaysAside(destination, path, refusals[at]);
      } else {
        explainer.Tell(textio::Joined({"startwright: ", path.view(), " is kept with it"}));
      }
    }
  }
}

void FloppyGuard::CleanUp() {
  // A file still open is closed first: DOS must not write back the
  // directory entry of a file that is gone.
  for (std::optional<textio::OutputStream>& fresh : fresh_) {
    if (fresh) fresh->Discard();
  }
  if (record_.pending()) record_.GiveUp();
  if (!record_.made()) return;
  if (forward_) return FinishForward();
  const Finished undone = FinishReplacement(files_, drive_, record_.slot());
  if (undone.result == Finished::Result::kDone) {
    const dosfs::Failure left = record_.Remove();
    if (!left.path.empty()) files_.platform().explainer->Explain(left);
    return;
  }
  record_.Keep();
  if (undone.result != Finished::Result::kStopped) {
    TellKept({dosfs::Action::kKeepRecord, undone.path, undone.reason}, undone.refusals);
  }
}

}  // namespace builder
