#ifndef STARTWRIGHT_BUILDER_FLOPPY_GUARD_H_
#define STARTWRIGHT_BUILDER_FLOPPY_GUARD_H_

#include <array>

#include "dosfs/dos_files_wrapper.h"
#include "textio/output_stream.h"

namespace builder {

// Puts drive A back as it was after an invocation was cut short, whether it
// was writing its fresh files or putting them in place: fresh files are
// removed and the old ones moved back, or, once both new files stand, the
// old ones are removed. Each step is taken only when the one before it
// succeeded, so a restore that fails part-way leaves a state that the next
// invocation recognises and finishes.
void RestoreFloppy(dosfs::DosFiles& files);

// The program's file services while it replaces the boot files. From the
// moment it takes the floppy until both boot files stand in place, any early
// end (a report, or an interrupt from outside) first closes the fresh files
// still open and puts drive A back as it was.
class FloppyGuard : public dosfs::DosFilesWrapper, private dosfs::InterruptCleanup {
 public:
  explicit FloppyGuard(dosfs::DosFiles& target);
  FloppyGuard(const FloppyGuard&) = delete;
  FloppyGuard& operator=(const FloppyGuard&) = delete;
  ~FloppyGuard();

  // Waits until this invocation alone may change drive A, then tidies what
  // an earlier one that was cut short left there.
  void TakeFloppy();
  // Puts both fresh files in place of the old ones, the start-up file first.
  // A step that fails is reported as a write error of its boot file.
  void PutBootFilesInPlace(textio::OutputStream& console);

  dosfs::Handle CreateReplacement(std::string_view path, std::string_view temporary) override;
  bool Close(dosfs::Handle handle) override;
  [[noreturn]] void Terminate(int status) override;

 private:
  void CleanUpAfterInterrupt() override;
  void Abandon();

  bool guarding_ = false;
  bool abandoning_ = false;
  std::array<dosfs::Handle, 2> open_ = {dosfs::kNoHandle, dosfs::kNoHandle};
};

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_FLOPPY_GUARD_H_
