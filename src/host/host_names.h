#ifndef STARTWRIGHT_HOST_HOST_NAMES_H_
#define STARTWRIGHT_HOST_HOST_NAMES_H_

#include <string>
#include <vector>

#include "host/drive.h"
#include "host/folder_listings.h"

namespace host {

// Where the DOS names `names` lead from the host folder `root`. Each name
// is looked up in its folder the way DOS emulators do it: without regard to
// case, the exact spelling preferred, else the first match in sorted order.
// A name that is not there keeps the program's spelling. Only what a folder
// lists leads on: never "." or "..", out of the drive. With `exact_last`,
// the last name is only found where it is spelled exactly so.
Place FindHostName(const std::string& root, const std::vector<std::string>& names,
                   FolderListings& listings, const HostSystem& system,
                   bool exact_last = false);

}  // namespace host

#endif  // STARTWRIGHT_HOST_HOST_NAMES_H_
