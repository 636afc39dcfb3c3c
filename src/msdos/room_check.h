#ifndef STARTWRIGHT_MSDOS_ROOM_CHECK_H_
#define STARTWRIGHT_MSDOS_ROOM_CHECK_H_

#include <cstdint>

#include "dosfs/dos_files.h"

namespace msdos {

// True unless the drive of the open file `handle` is known to lack the
// clusters that writing `count` bytes at its position needs. Some DOSes
// (DOSBox among them) take a write to a full disk as done and lose its
// bytes: the program asks first. A device, or a drive that does not tell
// its room, is given the benefit of the doubt.
bool HasRoomFor(dosfs::Handle handle, std::uint16_t count);

}  // namespace msdos

#endif  // STARTWRIGHT_MSDOS_ROOM_CHECK_H_
