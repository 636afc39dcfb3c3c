#ifndef STARTWRIGHT_BUILDER_REPLACEMENT_STEPS_H_
#define STARTWRIGHT_BUILDER_REPLACEMENT_STEPS_H_

#include <string>

#include "builder/record_format.h"
#include "dosfs/dos_files.h"

namespace builder {

// The path on drive A of a name a record lists.
std::string OnFloppy(const std::string& name);

// The names a new replacement of the boot files uses: each destination as
// it stands (or the program's spelling where nothing does), and temporaries
// chosen among the names free at this moment, in any case.
bool ChooseNames(dosfs::DosFiles& files, RecordSlot& slot);

// Takes a boot file's two steps of the swap: its old file aside, its new
// one in place. Returns false when a step is refused.
bool SwapIn(dosfs::DosFiles& files, const ReplacedNames& names);

// Finishes a replacement that ended at the phase `slot` says, acting only on
// the names it lists, each exactly as spelled: before the swap the
// temporaries go; during it the old files are put back; once both new files
// stand, the kept old ones go. Every step can be taken again after a crash
// part-way. Returns the path of the step that failed, or empty.
std::string FinishReplacement(dosfs::DosFiles& files, const RecordSlot& slot);

// Removes the kept old files of a replacement whose new files stand, each
// failure told to the user. False when some are left.
bool RemoveKeptFiles(dosfs::DosFiles& files, const RecordSlot& slot);

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_REPLACEMENT_STEPS_H_
