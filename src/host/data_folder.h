#ifndef STARTWRIGHT_HOST_DATA_FOLDER_H_
#define STARTWRIGHT_HOST_DATA_FOLDER_H_

#include <string>

namespace host {

// The data folder of a program started from `program_path` when no --data
// is given: the source tree's data/ for a program in the build tree, else
// the data folder installed beside the program (found from where it is, so
// that a moved installation still works), else the current folder.
std::string DefaultDataFolder(const std::string& program_path);

}  // namespace host

#endif  // STARTWRIGHT_HOST_DATA_FOLDER_H_
