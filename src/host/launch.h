#ifndef STARTWRIGHT_HOST_LAUNCH_H_
#define STARTWRIGHT_HOST_LAUNCH_H_

#include <string>
#include <vector>

#include "dialogue/dialogue.h"
#include "host/drive_map.h"
#include "host/host_files.h"
#include "host/host_system.h"

namespace host {

// The host program's start, shared by the host platforms' entry points:
// reads the options, answers --help, --version and --list-games on
// standard output,
// refuses a bad command line or a drive or data folder that is not there
// (exit status 2, one line on standard error, nothing else), and otherwise
// runs the program on the drives, which ends the process through the
// program's end. Returns the exit status of the ends before the program.
// `argv0` is what the program was started as; the program's own file is
// looked for only where the default data folder is needed.
int Launch(const std::vector<std::string>& arguments, const char* argv0, HostSystem& system);

// Runs the program on `drives`, with the answers the options gave.
[[noreturn]] void RunOnHost(Drives drives, HostSystem& system,
                            const dialogue::GivenAnswers& given = {});

}  // namespace host

#endif  // STARTWRIGHT_HOST_LAUNCH_H_
