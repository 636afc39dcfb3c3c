#ifndef STARTWRIGHT_BUILDER_FLOPPY_GUARD_H_
#define STARTWRIGHT_BUILDER_FLOPPY_GUARD_H_

#include <array>
#include <optional>
#include <string>

#include "builder/boot_files.h"
#include "builder/replacement_record.h"
#include "dosfs/dos_files.h"
#include "dosfs/drive_coordination.h"
#include "dosfs/program_end.h"
#include "textio/output_stream.h"

namespace builder {

// Keeps drive A whole while the program replaces the boot files, and
// touches nothing there but what it wrote itself. A record of the
// replacement names every file it uses and leads every change: each boot
// file is written into a fresh file of its own, read back, and only then
// put in place. The guard is the program's cleanup: whatever ends the
// program first finishes the replacement as the record says: before the
// record says both new files stand, the old pair comes back; from then on,
// the new pair stays. A run cut short by a crash is finished by the next
// one, from its record.
class FloppyGuard : private dosfs::Cleanup {
 public:
  // `console` receives the reports of the boot files; `drive` is how
  // drive A is shared with other invocations.
  FloppyGuard(dosfs::DosFiles& files, dosfs::DriveCoordination& drive,
              textio::OutputStream& console);
  FloppyGuard(const FloppyGuard&) = delete;
  FloppyGuard& operator=(const FloppyGuard&) = delete;
  ~FloppyGuard();

  // Waits until this invocation alone may change drive A, finishes what an
  // earlier one that was cut short left there, and makes this invocation's
  // record. Anything that stands in the way ends the program with a report.
  void TakeFloppy();
  // Opens the stream that replaces `file`, written into its fresh file,
  // taking the floppy first where that is still to be done; a refused open
  // gives a stream that has failed.
  textio::OutputStream& OpenFresh(const BootFile& file);
  // Reads both fresh files back, then puts them in place of the old ones,
  // the start-up file first, and removes the old ones. A step that fails is
  // reported as a write error of its boot file.
  void PutBootFilesInPlace();

 private:
  // Deals with what stands at the record's name, or at the name a record
  // is made under; true when the way is clear, false to look again.
  bool ClearWay();
  bool ClearPendingRecord();
  // What the run a record names is now.
  dosfs::OwnerState OwnerOf(const FoundRecord& found);
  // Finishes the record of a run that has ended.
  void TakeOver(const FoundRecord& found);
  void FinishEarlierRun(const FoundRecord& found);
  void RemoveLeftover(const std::string& path);
  bool NamesStillHold(const RecordSlot& slot);
  void ReadBack(const BootFile& file, FileSum& sum);
  // Has drive A do `work`; a refusal is reported as a write of the first
  // boot file.
  void PrepareFloppy(dosfs::DriveWork work);
  // Reads both fresh files back and sums up the old ones, for the record.
  void SumUpFiles();
  // Writes "done"; true once it is committed. The run goes forward from
  // the moment the record may say it.
  bool DoneWritten();
  // Finishes this invocation's replacement forward, once the record may
  // say that both new files stand.
  void FinishForward();
  // Tells the user that the record stays for the next run, for the failed
  // step `failed` (its action aside), and what else of the run's stays with
  // it: an old file that stays aside with the reason in `refusals` of its
  // boot file's kind.
  void TellKept(const dosfs::Failure& failed, const dosfs::Reason (&refusals)[2]);
  [[noreturn]] void FailToTake(dosfs::Failure cause);
  [[noreturn]] void RefuseLink(const std::string& path);
  // Stops the run before any change, as an open error of `reported`, where
  // more than one file matches `path` and the drive does not choose.
  void RefuseSeveralMatches(std::string_view path, std::string_view reported);
  void CleanUp() override;

  dosfs::DosFiles& files_;
  dosfs::DriveCoordination& drive_;
  textio::OutputStream& console_;
  ReplacementRecord record_;
  bool taken_ = false;
  bool drive_locked_ = false;
  // Once the record may say "done", the run never undoes.
  bool forward_ = false;
  // What stood at the pending record's name the last time it was looked
  // at, and for how many waits it has stood so.
  std::string pending_seen_;
  int pending_waits_ = 0;
  int failed_creations_ = 0;
  std::array<std::optional<textio::OutputStream>, 2> fresh_;  // by file kind
};

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_FLOPPY_GUARD_H_
