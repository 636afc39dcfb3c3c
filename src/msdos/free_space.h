#ifndef STARTWRIGHT_MSDOS_FREE_SPACE_H_
#define STARTWRIGHT_MSDOS_FREE_SPACE_H_

#include <cstdint>

namespace msdos {

// The room left on a drive, as DOS counts it: in whole clusters.
struct DriveRoom {
  std::uint32_t cluster_bytes = 0;  // sectors per cluster times bytes per sector
  std::uint32_t free_clusters = 0;
};

// The clusters a file of `size` bytes takes.
constexpr std::uint32_t ClustersFor(std::uint32_t size, std::uint32_t cluster_bytes) {
  return size / cluster_bytes + (size % cluster_bytes != 0 ? 1 : 0);
}

// True when writing `count` bytes at `position` of a file of `size` bytes
// needs no more clusters than the drive has free. What the file's last
// cluster holds beyond its end is room too, and a write within the file
// needs none. Kept apart from the DOS calls, in 32 bits (a 386 divides
// those itself), so that the host can test it.
constexpr bool WriteFits(const DriveRoom& room, std::uint32_t size, std::uint32_t position,
                         std::uint32_t count) {
  if (count > UINT32_MAX - position) return false;
  const std::uint32_t end = position + count;
  if (end <= size) return true;
  if (room.cluster_bytes == 0) return false;
  return ClustersFor(end, room.cluster_bytes) - ClustersFor(size, room.cluster_bytes) <=
         room.free_clusters;
}

}  // namespace msdos

#endif  // STARTWRIGHT_MSDOS_FREE_SPACE_H_
