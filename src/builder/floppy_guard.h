#ifndef STARTWRIGHT_BUILDER_FLOPPY_GUARD_H_
#define STARTWRIGHT_BUILDER_FLOPPY_GUARD_H_

#include <array>
#include <optional>

#include "builder/boot_files.h"
#include "builder/replacement_record.h"
#include "dosfs/dos_files.h"
#include "dosfs/program_end.h"
#include "textio/output_stream.h"

namespace builder {

// Keeps drive A whole while the program replaces the boot files, and
// touches nothing there but what it wrote itself. A record of the
// replacement names every file it uses; each boot file is written into a
// fresh file of its own, read back, and only then put in place. The guard
// is the program's cleanup: whatever ends the program first finishes the
// replacement as far as the record says it got, so that before the new
// pair stands the floppy is as it was, and after, it holds the new pair.
// A run cut short by a crash is finished by the next one, from its record.
class FloppyGuard : private dosfs::Cleanup {
 public:
  // `console` receives the reports of the boot files.
  FloppyGuard(dosfs::DosFiles& files, textio::OutputStream& console);
  FloppyGuard(const FloppyGuard&) = delete;
  FloppyGuard& operator=(const FloppyGuard&) = delete;
  ~FloppyGuard();

  // Waits until this invocation alone may change drive A, finishes what an
  // earlier one that was cut short left there, and makes this invocation's
  // record. Anything that stands in the way ends the program with a report.
  void TakeFloppy();
  // Opens the stream that replaces `file`, written into its fresh file; a
  // refused open gives a stream that has failed.
  textio::OutputStream& OpenFresh(const BootFile& file);
  // Reads both fresh files back, then puts them in place of the old ones,
  // the start-up file first, and removes the old ones. A step that fails is
  // reported as a write error of its boot file.
  void PutBootFilesInPlace();

 private:
  // Deals with what stands at the record's name; true when it is out of the
  // way, false to look again.
  bool ClearWay(const FoundRecord& found);
  void FinishEarlierRun(const FoundRecord& found);
  bool NamesStillHold(const RecordSlot& slot);
  void ReadBack(const BootFile& file);
  [[noreturn]] void FailToTake(dosfs::Action cause, std::string_view cause_path);
  void CleanUp() override;

  dosfs::DosFiles& files_;
  textio::OutputStream& console_;
  ReplacementRecord record_;
  bool drive_locked_ = false;
  int torn_waits_ = 0;
  std::array<std::optional<textio::OutputStream>, 2> fresh_;  // by file kind
};

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_FLOPPY_GUARD_H_
