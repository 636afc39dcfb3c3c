#ifndef STARTWRIGHT_DIALOGUE_DIALOGUE_H_
#define STARTWRIGHT_DIALOGUE_DIALOGUE_H_

#include <cstdint>
#include <optional>

#include "dosfs/dos_files.h"
#include "dosfs/drive_coordination.h"

namespace dialogue {

// Answers known before the questions (a host's command line gives them),
// each taken in place of reading it from the console. The question is still
// shown, so the console text is that of the same answer typed or piped in.
struct GivenAnswers {
  std::optional<char> windows95;      // 'y' or 'n'
  std::optional<char> cd_rom;         // 'y' or 'n'
  std::optional<std::int16_t> game;   // a row of the menu, 1 to 9
};

// The whole program: asks its three questions on the console, writes
// a:\autoexec.bat and a:\config.sys, and warns about a multiple-configuration
// menu. It ends through the program's end (dosfs/program_end.h), which the
// platform's entry point makes first: with exit status 0 after a normal
// end, with 255 after a report, and drive A as it was after a failure.
// `drive` is how drive A is shared with other invocations.
[[noreturn]] void RunStartwright(dosfs::DosFiles& files, dosfs::DriveCoordination& drive,
                                 const GivenAnswers& given = {});

}  // namespace dialogue

#endif  // STARTWRIGHT_DIALOGUE_DIALOGUE_H_
