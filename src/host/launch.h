#ifndef STARTWRIGHT_HOST_LAUNCH_H_
#define STARTWRIGHT_HOST_LAUNCH_H_

#include <functional>
#include <string>
#include <vector>

#include "host/drive_map.h"

namespace host {

// The host program's start, shared by the host platforms' entry points:
// reads the options, answers --help and --version on standard output,
// refuses a bad command line or a drive or data folder that is not there
// (exit status 2, one line on standard error, nothing else), and otherwise
// returns what `run` returns for the drives.
int Launch(const std::vector<std::string>& arguments, const std::string& program_path,
           const std::function<int(const DriveMap&)>& run);

}  // namespace host

#endif  // STARTWRIGHT_HOST_LAUNCH_H_
