#include "builder/floppy_guard.h"

#include "textio/reports.h"

namespace builder {

namespace {

const BootFile& kFirst = kStartupFile;
const BootFile& kSecond = kSystemFile;

// Moves the first file's old version back, undoing the steps of the
// replacement newest first (see PutBootFilesInPlace for their order).
bool UndoReplacementSteps(dosfs::DosFiles& files) {
  if (!files.Exists(kFirst.fresh) && files.Exists(kSecond.fresh)) {
    // The first new file stands; the second may have its old one moved aside.
    if (files.Exists(kSecond.kept) && !files.Rename(kSecond.kept, kSecond.destination)) return false;
    if (!files.Rename(kFirst.destination, kFirst.fresh)) return false;
  }
  if (files.Exists(kFirst.fresh) && files.Exists(kFirst.kept)) {
    return files.Rename(kFirst.kept, kFirst.destination);
  }
  return true;
}

}  // namespace

void TidyFloppy(dosfs::DosFiles& files) {
  if (!files.Exists(kFirst.fresh) && !files.Exists(kSecond.fresh)) {
    // Nothing fresh is left over: the new files, if any, are in place.
    if (files.Exists(kFirst.kept) && !files.Remove(kFirst.kept)) return;
    if (files.Exists(kSecond.kept)) files.Remove(kSecond.kept);
    return;
  }
  if (!UndoReplacementSteps(files)) return;
  // The second fresh file goes first: alone, the first one still means that
  // the replacement had not begun.
  if (files.Exists(kSecond.fresh) && !files.Remove(kSecond.fresh)) return;
  if (files.Exists(kFirst.fresh)) files.Remove(kFirst.fresh);
}

FloppyGuard::FloppyGuard(dosfs::DosFiles& files, textio::OutputStream& console)
    : files_(files), console_(console) {
  dosfs::ProgramEnd::SetCleanup(this);
}

FloppyGuard::~FloppyGuard() { dosfs::ProgramEnd::SetCleanup(nullptr); }

void FloppyGuard::TakeFloppy() {
  files_.LockDrive(kFloppyDrive);
  guarding_ = true;
  TidyFloppy(files_);
}

textio::OutputStream& FloppyGuard::OpenFresh(const BootFile& file) {
  std::optional<textio::OutputStream>& fresh = fresh_[static_cast<int>(file.kind)];
  fresh.emplace(textio::OutputStream::CreateBootDiskFile(files_, console_, file.destination,
                                                         file.fresh));
  return *fresh;
}

void FloppyGuard::PutBootFilesInPlace() {
  for (const BootFile* file : {&kFirst, &kSecond}) {
    bool moved_aside = !files_.Exists(file->destination) ||
                       files_.Rename(file->destination, file->kept);
    if (!moved_aside || !files_.Rename(file->fresh, file->destination)) {
      textio::ReportWriteError(files_, console_, file->destination);
    }
  }
  // Both new files stand: the old ones go.
  TidyFloppy(files_);
  guarding_ = false;
}

void FloppyGuard::CleanUp() {
  if (!guarding_) return;
  guarding_ = false;
  // A file still open is closed first: DOS must not write back the
  // directory entry of a file that is gone.
  for (std::optional<textio::OutputStream>& fresh : fresh_) {
    if (fresh) fresh->Discard();
  }
  TidyFloppy(files_);
}

}  // namespace builder
