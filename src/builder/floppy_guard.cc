#include "builder/floppy_guard.h"

#include "builder/replacement_steps.h"
#include "builder/whole_file.h"
#include "textio/reports.h"

namespace builder {

namespace {

const BootFile* const kBootFiles[] = {&kStartupFile, &kSystemFile};

// Where the drive cannot be locked, an empty record may be one that another
// invocation has just made and is about to write: it is given this many
// waits to become whole before it is taken for a creation cut short.
constexpr int kWaitsForATornRecord = 20;

}  // namespace

FloppyGuard::FloppyGuard(dosfs::DosFiles& files, textio::OutputStream& console)
    : files_(files), console_(console), record_(files) {
  dosfs::ProgramEnd::SetCleanup(this);
}

FloppyGuard::~FloppyGuard() { dosfs::ProgramEnd::SetCleanup(nullptr); }

void FloppyGuard::TakeFloppy() {
  drive_locked_ = files_.LockDrive(kFloppyDrive);
  // A floppy whose file system is damaged is written nowhere, the record
  // included: the run fails as a write of its first file.
  if (!files_.ReadyForWriting(kStartupFile.destination)) {
    textio::ReportWriteError(files_, console_, kStartupFile.destination);
  }
  for (;;) {
    if (!ClearWay(ReadRecord(files_))) continue;
    RecordSlot slot;
    slot.owner = files_.OwnerMark();
    if (!ChooseNames(files_, slot)) FailToTake(dosfs::Action::kCreate, kRecordPath);
    switch (record_.Create(slot)) {
      case ReplacementRecord::Made::kMade:
        if (NamesStillHold(slot)) return;
        break;
      case ReplacementRecord::Made::kTaken: continue;
      case ReplacementRecord::Made::kFailed: FailToTake(dosfs::Action::kCreate, kRecordPath);
    }
    // Another invocation changed the floppy between the choice of the names
    // and the record: the record is given up and made again.
    if (!record_.Remove()) FailToTake(dosfs::Action::kCreate, kRecordPath);
  }
}

bool FloppyGuard::ClearWay(const FoundRecord& found) {
  using Kind = FoundRecord::Kind;
  if (found.kind != Kind::kTorn) torn_waits_ = 0;
  switch (found.kind) {
    case Kind::kNone: return true;
    case Kind::kUnreadable: FailToTake(dosfs::Action::kCreate, kRecordPath);
    case Kind::kNotARecord: FailToTake(dosfs::Action::kNotARecord, kRecordPath);
    case Kind::kTorn:
      if (!drive_locked_ && torn_waits_ < kWaitsForATornRecord) {
        ++torn_waits_;
        files_.WaitForDrive(kFloppyDrive);
        return false;
      }
      if (!files_.RepairDrive(found.path) || !files_.Remove(found.path)) {
        FailToTake(dosfs::Action::kCreate, kRecordPath);
      }
      return false;
    case Kind::kValid: break;
  }
  // A record from DOS names no owner: DOS runs one program at a time, so
  // whoever made it has ended.
  const dosfs::OwnerState owner = found.slot.owner.empty()
                                      ? dosfs::OwnerState::kGone
                                      : files_.JudgeOwner(found.slot.owner);
  switch (owner) {
    case dosfs::OwnerState::kForeign: FailToTake(dosfs::Action::kInUse, kRecordPath);
    case dosfs::OwnerState::kRunning: files_.WaitForDrive(kFloppyDrive); break;
    case dosfs::OwnerState::kGone: FinishEarlierRun(found); break;
  }
  return false;
}

bool FloppyGuard::NamesStillHold(const RecordSlot& slot) {
  // Only once the record stands does nobody else change the floppy: where
  // the drive is not locked, the names are chosen once more to be sure.
  if (drive_locked_) return true;
  RecordSlot again;
  if (!ChooseNames(files_, again)) return false;
  for (int at = 0; at < 2; ++at) {
    const ReplacedNames& was = slot.files[at];
    const ReplacedNames& is = again.files[at];
    if (was.destination != is.destination || was.replaces != is.replaces ||
        was.fresh != is.fresh || was.kept != is.kept) {
      return false;
    }
  }
  return true;
}

void FloppyGuard::FinishEarlierRun(const FoundRecord& found) {
  std::string failed = FinishReplacement(files_, found.slot);
  // The record stays until the drive is whole again, so that a repair cut
  // short is made again by the next run.
  if (failed.empty() && !files_.RepairDrive(found.path)) failed = found.path;
  if (failed.empty() && (!files_.Remove(found.path) ||
                         files_.CommitFolder(found.path) == dosfs::CommitResult::kFailed)) {
    failed = found.path;
  }
  if (!failed.empty()) {
    textio::ReportWriteError(files_, console_, kStartupFile.destination, dosfs::Action::kWrite,
                             failed);
  }
}

void FloppyGuard::FailToTake(dosfs::Action cause, std::string_view cause_path) {
  textio::ReportOpenError(files_, console_, kStartupFile.destination, cause, cause_path);
}

textio::OutputStream& FloppyGuard::OpenFresh(const BootFile& file) {
  const int kind = static_cast<int>(file.kind);
  std::optional<textio::OutputStream>& fresh = fresh_[kind];
  fresh.emplace(textio::OutputStream::CreateBootDiskFile(
      files_, console_, file.destination, OnFloppy(record_.slot().files[kind].fresh)));
  return *fresh;
}

void FloppyGuard::ReadBack(const BootFile& file) {
  const textio::OutputStream& stream = *fresh_[static_cast<int>(file.kind)];
  const std::string fresh = OnFloppy(record_.slot().files[static_cast<int>(file.kind)].fresh);
  FileSum sum;
  if (SumUpFile(files_, fresh, sum) != WholeFile::kRead) {
    textio::ReportWriteError(files_, console_, file.destination, dosfs::Action::kRead, fresh);
  }
  if (sum != FileSum{stream.written(), stream.checksum()}) {
    textio::ReportWriteError(files_, console_, file.destination, dosfs::Action::kReadBack, fresh);
  }
}

void FloppyGuard::PutBootFilesInPlace() {
  // What is read back must come from the disk, not from what the system
  // remembers of the writes.
  if (files_.CommitFolder(kStartupFile.destination) == dosfs::CommitResult::kFailed) {
    textio::ReportWriteError(files_, console_, kStartupFile.destination);
  }
  for (const BootFile* file : kBootFiles) ReadBack(*file);
  if (!record_.Advance(Phase::kSwapping, 0)) {
    textio::ReportWriteError(files_, console_, kStartupFile.destination, dosfs::Action::kWrite,
                             kRecordPath);
  }
  for (int at = 0; at < 2; ++at) {
    if (!SwapIn(files_, record_.slot().files[at])) {
      textio::ReportWriteError(files_, console_, kBootFiles[at]->destination);
    }
    if (!record_.Advance(at == 0 ? Phase::kSwapping : Phase::kDone, 1)) {
      textio::ReportWriteError(files_, console_, kBootFiles[at]->destination, dosfs::Action::kWrite,
                               kRecordPath);
    }
  }
  // Both new files stand: the old ones go, then the record. What cannot be
  // removed stays listed, for the next invocation to remove.
  if (!RemoveKeptFiles(files_, record_.slot())) {
    record_.Keep();
  } else if (!record_.Remove()) {
    files_.ExplainFailure(dosfs::Action::kRemove, kRecordPath);
  }
}

void FloppyGuard::CleanUp() {
  if (!record_.made()) return;
  // A file still open is closed first: DOS must not write back the
  // directory entry of a file that is gone.
  for (std::optional<textio::OutputStream>& fresh : fresh_) {
    if (fresh) fresh->Discard();
  }
  if (FinishReplacement(files_, record_.slot()).empty()) {
    record_.Remove();
  } else {
    record_.Keep();
  }
}

}  // namespace builder
