#include "builder/floppy_guard.h"

#include <algorithm>
#include <utility>

#include "builder/boot_files.h"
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

FloppyGuard::FloppyGuard(dosfs::DosFiles& target) : DosFilesWrapper(target) {
  target.SetInterruptCleanup(this);
}

FloppyGuard::~FloppyGuard() { target().SetInterruptCleanup(nullptr); }

void FloppyGuard::TakeFloppy() {
  LockDrive(kFloppyDrive);
  guarding_ = true;
  TidyFloppy(*this);
}

void FloppyGuard::PutBootFilesInPlace(textio::OutputStream& console) {
  for (const BootFile* file : {&kFirst, &kSecond}) {
    bool moved_aside = !Exists(file->destination) || Rename(file->destination, file->kept);
    if (!moved_aside || !Rename(file->fresh, file->destination)) {
      textio::ReportWriteError(*this, console, file->destination);
    }
  }
  // Both new files stand: the old ones go.
  TidyFloppy(*this);
}

dosfs::Handle FloppyGuard::CreateReplacement(std::string_view path, std::string_view temporary) {
  dosfs::Handle handle = DosFilesWrapper::CreateReplacement(path, temporary);
  auto free_slot = std::find(open_.begin(), open_.end(), dosfs::kNoHandle);
  if (handle != dosfs::kNoHandle && free_slot != open_.end()) *free_slot = handle;
  return handle;
}

bool FloppyGuard::Close(dosfs::Handle handle) {
  std::replace(open_.begin(), open_.end(), handle, dosfs::kNoHandle);
  return DosFilesWrapper::Close(handle);
}

void FloppyGuard::Terminate(int status) {
  if (status != 0) Abandon();
  DosFilesWrapper::Terminate(status);
}

void FloppyGuard::CleanUpAfterInterrupt() { Abandon(); }

void FloppyGuard::Abandon() {
  if (!guarding_ || abandoning_) return;
  abandoning_ = true;
  // A file still open is closed first: DOS must not write back the
  // directory entry of a file that is gone.
  for (dosfs::Handle& handle : open_) {
    if (handle != dosfs::kNoHandle) DosFilesWrapper::Close(std::exchange(handle, dosfs::kNoHandle));
  }
  TidyFloppy(target());
}

}  // namespace builder
