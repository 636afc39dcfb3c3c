#ifndef STARTWRIGHT_HOST_DRIVE_OPENING_H_
#define STARTWRIGHT_HOST_DRIVE_OPENING_H_

#include <optional>
#include <string>
#include <vector>

#include "host/drive_map.h"
#include "host/host_files.h"
#include "host/host_system.h"

namespace host {

// The drives of a run, or what stops the run before it asks anything.
struct OpenedDrives {
  Drives drives;
  std::optional<std::string> problem;  // one line, without the program's name
  std::vector<std::string> notes;      // lines for the user that do not stop the run
};

// Each drive of `map` as the kind its path is: a folder is a folder drive;
// a disk image (a file, or a block device) is the FAT volume in it, which
// only drive A writes. An image that cannot be opened, that another
// program holds, or that holds no volume DOS would see is a problem. The
// current folder is always a folder.
OpenedDrives OpenEveryDrive(const DriveMap& map, HostSystem& system);

}  // namespace host

#endif  // STARTWRIGHT_HOST_DRIVE_OPENING_H_
