#ifndef STARTWRIGHT_BUILDER_FLOPPY_GUARD_H_
#define STARTWRIGHT_BUILDER_FLOPPY_GUARD_H_

#include <array>

#include "dosfs/dos_files_wrapper.h"
#include "textio/output_stream.h"

namespace builder {

// Leaves drive A with one whole pair of boot files and none of the
// program's temporary files, whatever state an invocation that was cut short
// left it in: until both new files stand, the fresh files are removed and
// the old ones moved back; once they stand, the old ones are removed. Each
// step is taken only when the one before it succeeded, so that tidying that
// fails part-way leaves a state the next invocation recognises and finishes.
void TidyFloppy(dosfs::DosFiles& files);

// The program's file services while it replaces the boot files. Once it has
// taken the floppy, any early end (a report, or an interrupt from outside)
// first closes the fresh files still open and tidies drive A: before the new
// pair stands, it is as it was; after, it holds the new pair.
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
