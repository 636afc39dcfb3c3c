#ifndef STARTWRIGHT_BUILDER_FLOPPY_GUARD_H_
#define STARTWRIGHT_BUILDER_FLOPPY_GUARD_H_

#include <array>
#include <optional>

#include "builder/boot_files.h"
#include "dosfs/dos_files.h"
#include "dosfs/program_end.h"
#include "textio/output_stream.h"

namespace builder {

// Leaves drive A with one whole pair of boot files and none of the
// program's temporary files, whatever state an invocation that was cut short
// left it in: until both new files stand, the fresh files are removed and
// the old ones moved back; once they stand, the old ones are removed. Each
// step is taken only when the one before it succeeded, so that tidying that
// fails part-way leaves a state the next invocation recognises and finishes.
void TidyFloppy(dosfs::DosFiles& files);

// Keeps drive A whole while the program replaces the boot files. It writes
// each boot file into a fresh file of its own, and it is the program's
// cleanup: once it has taken the floppy, whatever ends the program first
// closes the fresh files still open and tidies drive A, so that before the
// new pair stands the floppy is as it was, and after, it holds the new pair.
class FloppyGuard : private dosfs::Cleanup {
 public:
  // `console` receives the reports of the boot files.
  FloppyGuard(dosfs::DosFiles& files, textio::OutputStream& console);
  FloppyGuard(const FloppyGuard&) = delete;
  FloppyGuard& operator=(const FloppyGuard&) = delete;
  ~FloppyGuard();

  // Waits until this invocation alone may change drive A, then tidies what
  // an earlier one that was cut short left there.
  void TakeFloppy();
  // Opens the stream that replaces `file`, written into its fresh file; a
  // refused open gives a stream that has failed.
  textio::OutputStream& OpenFresh(const BootFile& file);
  // Puts both fresh files in place of the old ones, the start-up file first.
  // A step that fails is reported as a write error of its boot file.
  void PutBootFilesInPlace();

 private:
  void CleanUp() override;

  dosfs::DosFiles& files_;
  textio::OutputStream& console_;
  bool guarding_ = false;
  std::array<std::optional<textio::OutputStream>, 2> fresh_;  // by file kind
};

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_FLOPPY_GUARD_H_
