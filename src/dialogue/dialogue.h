#ifndef STARTWRIGHT_DIALOGUE_DIALOGUE_H_
#define STARTWRIGHT_DIALOGUE_DIALOGUE_H_

#include "dosfs/dos_files.h"

namespace dialogue {

// The whole program: asks its three questions on the console, writes
// a:\autoexec.bat and a:\config.sys, and warns about a multiple-configuration
// menu. It ends through the program's end (dosfs/program_end.h), which the
// platform's entry point makes first: with exit status 0 after a normal
// end, with 255 after a report, and drive A as it was after a failure.
[[noreturn]] void RunStartwright(dosfs::DosFiles& files);

}  // namespace dialogue

#endif  // STARTWRIGHT_DIALOGUE_DIALOGUE_H_
