#ifndef STARTWRIGHT_HOST_HOST_NAMES_H_
#define STARTWRIGHT_HOST_HOST_NAMES_H_

#include <string>
#include <string_view>
#include <vector>

#include "host/drive_map.h"
#include "host/folder_listings.h"

namespace host {

// Where a DOS path leads on the host. Each name is looked up in its folder
// the way DOS emulators do it: without regard to case, the exact spelling
// preferred, else the first match in sorted order.
struct HostName {
  enum class Status {
    kExists,    // something stands at the last name (links not followed)
    kAbsent,    // the folder is there, the last name is not
    kNoFolder,  // a folder on the way is missing or is not a folder
    kNoDrive,   // the drive has no folder, or the path names no file
  };
  Status status = Status::kNoDrive;
  // The host path: the names found, then the rest as the program spells them;
  // and the same split into the folder that holds the last name, and that name.
  std::string path;
  std::string folder;
  std::string name;
  // Other entries whose names differ from the last name used only in case.
  std::vector<std::string> also_matching;
};

HostName FindHostName(const DriveMap& drives, std::string_view dos_path,
                      FolderListings& listings);

}  // namespace host

#endif  // STARTWRIGHT_HOST_HOST_NAMES_H_
