#include "msdos/file_position.h"

#include "msdos/int21.h"

namespace msdos {

bool MovePosition(dosfs::Handle handle, From from, std::uint32_t offset, std::uint32_t& position) {
  Registers call;
  call.ax = static_cast<std::uint16_t>(0x4200 | static_cast<std::uint8_t>(from));
  call.bx = static_cast<std::uint16_t>(handle);
  call.cx = static_cast<std::uint16_t>(offset >> 16);
  call.dx = static_cast<std::uint16_t>(offset);
  if (!CallDos(call)) return false;
  position = static_cast<std::uint32_t>(call.dx) << 16 | call.ax;
  return true;
}

bool PositionAndSize(dosfs::Handle handle, std::uint32_t& position, std::uint32_t& size) {
  std::uint32_t back = 0;
  return MovePosition(handle, From::kHere, 0, position) &&
         MovePosition(handle, From::kEnd, 0, size) &&
         MovePosition(handle, From::kStart, position, back);
}

}  // namespace msdos
