#ifndef STARTWRIGHT_DIALOGUE_DIALOGUE_H_
#define STARTWRIGHT_DIALOGUE_DIALOGUE_H_

#include "dosfs/dos_files.h"

namespace dialogue {

// The whole program: asks its three questions on the console, writes
// a:\autoexec.bat and a:\config.sys, and warns about a multiple-configuration
// menu. Returns the exit status of a normal end (0); every failure ends the
// program from inside, through `platform`, and leaves drive A as it was.
int RunStartwright(dosfs::DosFiles& platform);

}  // namespace dialogue

#endif  // STARTWRIGHT_DIALOGUE_DIALOGUE_H_
