#ifndef STARTWRIGHT_BUILDER_REPLACEMENT_STEPS_H_
#define STARTWRIGHT_BUILDER_REPLACEMENT_STEPS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "builder/record_format.h"
#include "dosfs/dos_files.h"
#include "dosfs/drive_coordination.h"

namespace builder {

// The path on drive A of a name a record lists ("a:\" and the name, which a
// record keeps to a DOS name's twelve characters), held without an
// allocation.
class OnFloppy {
 public:
  explicit OnFloppy(std::string_view name);
  operator std::string_view() const { return {text_, size_}; }
  std::string_view view() const { return *this; }

 private:
  char text_[3 + kLongestRecordedName];
  std::size_t size_;
};

// The names a new replacement of the boot files uses: each destination as
// it stands (or the program's spelling where nothing does), and temporaries
// chosen among the names free at this moment, in any case.
bool ChooseNames(dosfs::DosFiles& files, RecordSlot& slot);

// Takes a boot file's two steps of the swap: its old file aside, its new
// one in place, each committed. Returns false when a step is refused, with
// `why` given. With `last`, the program's last rename: from its success on,
// an interrupt waits until the caller lets it come.
bool SwapIn(dosfs::DosFiles& files, const ReplacedNames& names, bool last, dosfs::Reason& why);

// How finishing a replacement from its record went.
struct Finished {
  enum class Result {
    kDone,         // every step taken and committed
    kUncommitted,  // every step taken, but a commit failed: the record stays
    kFailed,       // a step was refused
    kStopped,      // a file is not the one the record names, or is a link: told on
                   // standard error, and nothing more touched
  };
  Result result = Result::kDone;
  std::string path;  // the file of the step, or of the commit, that failed
  dosfs::Reason reason;  // why that step or commit was refused
  // Why each boot file's refused step was refused, by file kind: where its
  // old file stays aside, the step that was to put it back.
  dosfs::Reason refusals[2];
};

// Where a swap that `slot` records was cut short in the middle of a
// rename that left the destination and a temporary on one file (each
// holding what the record says), drops the temporary's name; where the
// platform cannot tell, stops with a line to the user. The first step of
// finishing an earlier run: a drive with such names is damaged otherwise.
Finished MendCutRenames(dosfs::DosFiles& files, dosfs::DriveCoordination& drive,
                        const RecordSlot& slot);

// Finishes a replacement that ended at the phase `slot` says, acting only on
// the names it lists, each exactly as spelled: before the swap the
// temporaries go, whatever they hold; during it the old files are put back;
// once both new files stand, the kept old ones go. Where the record knows
// what its files hold, a file is checked before it is renamed or removed.
// A failed commit does not stop the steps after it. Every step can be taken
// again after a crash part-way.
Finished FinishReplacement(dosfs::DosFiles& files, dosfs::DriveCoordination& drive,
                           const RecordSlot& slot);

// Removes the kept old files of this invocation's replacement, whose new
// files stand, each failure told to the user, and commits the removals.
// False when some are left, or when their removal could not be committed;
// `failed` then names the first removal or the commit that failed, and `why`
// gives its reason.
bool RemoveKeptFiles(dosfs::DosFiles& files, const RecordSlot& slot, std::string& failed,
                     dosfs::Reason& why);

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_REPLACEMENT_STEPS_H_
