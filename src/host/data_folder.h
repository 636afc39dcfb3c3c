#ifndef STARTWRIGHT_HOST_DATA_FOLDER_H_
#define STARTWRIGHT_HOST_DATA_FOLDER_H_

#include <string>

#include "host/host_system.h"

namespace host {

// The data folder of a program started from `program_path` when no --data
// is given: the data folder installed with the program, found from where it
// is (so that a moved installation still works), else the `data` folder
// beside it, where the build tree keeps a copy of the source tree's; the
// installed one when neither is there, or the current folder when the
// program's path is not known.
std::string DefaultDataFolder(const std::string& program_path, HostSystem& system);

}  // namespace host

#endif  // STARTWRIGHT_HOST_DATA_FOLDER_H_
