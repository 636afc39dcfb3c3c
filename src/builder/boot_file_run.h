#ifndef STARTWRIGHT_BUILDER_BOOT_FILE_RUN_H_
#define STARTWRIGHT_BUILDER_BOOT_FILE_RUN_H_

#include <cstdint>

#include "builder/boot_files.h"
#include "builder/floppy_guard.h"
#include "builder/word_list_shelf.h"
#include "textio/output_stream.h"

namespace builder {

// The user's answers, as the builder needs them.
struct Answers {
  bool windows95 = false;
  bool cd_rom_drivers = false;
  std::int16_t menu_choice = 0;
};

// Builds one boot-disk file into the fresh file `guard` opens for it: the
// chosen section of the section file, then the kept lines of the machine's
// own file, committed to the disk at the end, its word lists taken from
// `lists`. Any file that cannot be
// opened, read or written ends the program with its report. Returns true
// when the source holds a multiple-configuration menu.
bool BuildBootFile(dosfs::DosFiles& files, textio::OutputStream& console, FloppyGuard& guard,
                   WordListShelf& lists, const BootFile& file, const Answers& answers);

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_BOOT_FILE_RUN_H_
