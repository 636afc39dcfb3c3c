#ifndef STARTWRIGHT_DOSFS_DOS_PATH_H_
#define STARTWRIGHT_DOSFS_DOS_PATH_H_

#include <string>
#include <string_view>
#include <vector>

namespace dosfs {

// A DOS path taken apart: "c:\dos\himem.sys" is drive 'C' with the names
// "dos" and "himem.sys"; "boot.dat" has no drive and lives in the current
// directory. Both '\' and '/' separate names, as DOS accepts both.
struct DosPath {
  char drive = 0;  // upper-case letter, or 0 for the current directory
  std::vector<std::string> names;
};

DosPath ParseDosPath(std::string_view path);

// DOS compares names without regard to case; only ASCII letters fold.
std::string UpperCaseName(std::string_view name);
bool SameDosName(std::string_view a, std::string_view b);

}  // namespace dosfs

#endif  // STARTWRIGHT_DOSFS_DOS_PATH_H_
