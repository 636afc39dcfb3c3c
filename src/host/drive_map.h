#ifndef STARTWRIGHT_HOST_DRIVE_MAP_H_
#define STARTWRIGHT_HOST_DRIVE_MAP_H_

#include <map>
#include <string>

namespace host {

// Which host folder stands for each drive letter, and which one is the DOS
// current directory. A drive with no folder is not there.
struct DriveMap {
  std::map<char, std::string> folders;  // keyed by upper-case letter
  std::string current_folder = ".";
};

}  // namespace host

#endif  // STARTWRIGHT_HOST_DRIVE_MAP_H_
