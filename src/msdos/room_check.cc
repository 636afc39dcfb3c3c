#include "msdos/room_check.h"

#include "msdos/file_position.h"
#include "msdos/free_space.h"
#include "msdos/int21.h"

namespace msdos {

namespace {

constexpr std::uint16_t kCharacterDevice = 0x80;  // in the device information word
constexpr std::uint16_t kDriveBits = 0x3f;        // the drive of a file, 0 for A
constexpr std::uint16_t kUnknownDrive = 0xffff;

// The drive of an open file, 1 for A; 0 for a device or when DOS cannot tell.
std::uint8_t DriveOf(dosfs::Handle handle) {
  Registers call;
  call.ax = 0x4400;
  call.bx = static_cast<std::uint16_t>(handle);
  if (!CallDos(call) || (call.dx & kCharacterDevice) != 0) return 0;
  return static_cast<std::uint8_t>((call.dx & kDriveBits) + 1);
}

// Function 36h sets no carry: a drive it does not know gives AX = FFFFh.
bool RoomOf(std::uint8_t drive, DriveRoom& room) {
  Registers call;
  call.ax = 0x3600;
  call.dx = drive;
  CallDos(call);
  if (call.ax == kUnknownDrive || call.ax == 0 || call.cx == 0) return false;
  room.cluster_bytes = static_cast<std::uint32_t>(call.ax) * call.cx;
  room.free_clusters = call.bx;
  return true;
}

}  // namespace

bool HasRoomFor(dosfs::Handle handle, std::uint16_t count) {
  std::uint8_t drive = DriveOf(handle);
  DriveRoom room;
  std::uint32_t position = 0;
  std::uint32_t size = 0;
  if (drive == 0 || !RoomOf(drive, room) || !PositionAndSize(handle, position, size)) return true;
  return WriteFits(room, size, position, count);
}

}  // namespace msdos
