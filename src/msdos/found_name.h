#ifndef STARTWRIGHT_MSDOS_FOUND_NAME_H_
#define STARTWRIGHT_MSDOS_FOUND_NAME_H_

#include <string>

#include "msdos/dos_name.h"

namespace msdos {

// The name (without drive or directory) of the file or directory that
// `name` finds, hidden and system files included, as the drive's directory
// spells it; empty when nothing is there.
std::string FindFirstName(const DosName& name);

}  // namespace msdos

#endif  // STARTWRIGHT_MSDOS_FOUND_NAME_H_
