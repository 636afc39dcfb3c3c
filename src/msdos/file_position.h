#ifndef STARTWRIGHT_MSDOS_FILE_POSITION_H_
#define STARTWRIGHT_MSDOS_FILE_POSITION_H_

#include <cstdint>

#include "dosfs/dos_files.h"

namespace msdos {

// Where function 42h counts a move from.
enum class From : std::uint8_t { kStart = 0, kHere = 1, kEnd = 2 };

// Moves the position of an open file by `offset` bytes from `from` and
// gives the new one (from the start).
bool MovePosition(dosfs::Handle handle, From from, std::uint32_t offset, std::uint32_t& position);

// The file's position and size, the position left as it was.
bool PositionAndSize(dosfs::Handle handle, std::uint32_t& position, std::uint32_t& size);

}  // namespace msdos

#endif  // STARTWRIGHT_MSDOS_FILE_POSITION_H_
