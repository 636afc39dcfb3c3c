#include "msdos/free_space.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace msdos {
namespace {

TEST(FreeSpace, AFileTakesEveryClusterItTouches) {
  struct Case {
    std::uint32_t size, cluster_bytes, clusters;
  } cases[] = {
      {0, 512, 0}, {1, 512, 1}, {511, 512, 1}, {512, 512, 1}, {513, 512, 2},
      {4096, 4096, 1}, {4097, 4096, 2}, {UINT32_MAX, 1024, 4194304}, {7, 1, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClustersFor(c.size, c.cluster_bytes), c.clusters)
        << c.size << " bytes in clusters of " << c.cluster_bytes;
  }
}

TEST(FreeSpace, AWriteFitsWhatTheFreeClustersAndTheLastClustersRestHold) {
  struct Case {
    const char* what;
    DriveRoom room;
    std::uint32_t size, position, count;
    bool fits;
  } cases[] = {
      {"a new file filling the one free cluster", {512, 1}, 0, 0, 512, true},
      {"a new file one byte past it", {512, 1}, 0, 0, 513, false},
      {"a new file on a full disk", {512, 0}, 0, 0, 1, false},
      {"nothing written on a full disk", {512, 0}, 0, 0, 0, true},
      {"the rest of the last cluster on a full disk", {512, 0}, 100, 100, 412, true},
      {"a byte past the last cluster on a full disk", {512, 0}, 100, 100, 413, false},
      {"a full last cluster on a full disk", {512, 0}, 512, 512, 1, false},
      {"bytes within the file on a full disk", {512, 0}, 1000, 10, 990, true},
      {"a write from within past the end", {512, 1}, 600, 500, 600, true},
      {"the same with no cluster free", {512, 0}, 600, 500, 600, false},
      {"a write past the end, the gap counted", {512, 2}, 0, 1024, 1, false},
      {"the same with room for the gap", {512, 3}, 0, 1024, 1, true},
      {"the rest of a large last cluster on a full disk", {4096, 0}, 10, 10, 4086, true},
      {"a byte past it", {4096, 0}, 10, 10, 4087, false},
      {"and a large cluster more", {4096, 1}, 10, 10, 4086 + 4096, true},
      {"a file past 4 GB", {512, 65535}, 0, UINT32_MAX - 4, 16, false},
      {"a drive that gives no cluster size", {0, 100}, 0, 0, 1, false},
      {"the same within the file", {0, 100}, 10, 0, 10, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteFits(c.room, c.size, c.position, c.count), c.fits) << c.what;
  }
}

// The same question answered the slow way: the file grows byte by byte up
// to the write's end, taking a free cluster whenever a byte falls past
// those it has.
bool FitsByteByByte(DriveRoom room, std::uint32_t size, std::uint32_t position,
                    std::uint32_t count) {
  std::uint32_t held = 0;
  while (held * room.cluster_bytes < size) ++held;
  for (std::uint32_t byte = size; byte < position + count; ++byte) {
    if (byte < held * room.cluster_bytes) continue;
    if (room.free_clusters == 0) return false;
    --room.free_clusters;
    ++held;
  }
  return true;
}

TEST(FreeSpace, AgreesWithAFileGrownByteByByte) {
  for (std::uint32_t cluster_bytes : {1u, 3u, 512u, 1024u}) {
    for (std::uint32_t free_clusters : {0u, 1u, 2u}) {
      for (std::uint32_t size = 0; size <= 2100; size += 7) {
        for (std::uint32_t position : {0u, size / 2, size, size + 300}) {
          for (std::uint32_t count : {0u, 1u, 200u, 511u, 512u, 513u, 1500u}) {
            DriveRoom room{cluster_bytes, free_clusters};
            ASSERT_EQ(WriteFits(room, size, position, count),
                      FitsByteByByte(room, size, position, count))
                << "clusters of " << cluster_bytes << ", " << free_clusters << " free, size "
                << size << ", " << count << " bytes at " << position;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace msdos
