#ifndef STARTWRIGHT_TESTS_E2E_FLOPPY_BYTES_H_
#define STARTWRIGHT_TESTS_E2E_FLOPPY_BYTES_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <string>

#include "disk_images.h"

// The bytes of a 1.44 MB floppy image as mformat makes it, for tests that
// damage one by hand: two copies of the table of nine sectors each from
// sector 1, and a root of 224 entries from sector 19.
namespace floppy_bytes {

constexpr std::size_t kSector = 512;
constexpr std::size_t kFirstFat = kSector;
constexpr std::size_t kFatBytes = 9 * kSector;
constexpr std::size_t kRoot = 19 * kSector;
constexpr std::size_t kRootEntries = 224;
constexpr std::size_t kEntryBytes = 32;

// Where the root entry of `short_name` ("AUTOEXECBAT": the eight and three
// characters, blank-padded) begins.
inline std::size_t EntryOf(const std::string& bytes, const std::string& short_name) {
  for (std::size_t at = kRoot; at < kRoot + kRootEntries * kEntryBytes; at += kEntryBytes) {
    if (bytes.compare(at, 11, short_name) == 0) return at;
  }
  ADD_FAILURE() << short_name << " is not in the root";
  return kRoot;
}

// Where the first root entry that was never used begins.
inline std::size_t FreeEntry(const std::string& bytes) {
  for (std::size_t at = kRoot; at < kRoot + kRootEntries * kEntryBytes; at += kEntryBytes) {
    if (bytes[at] == '\0') return at;
  }
  ADD_FAILURE() << "the root is full";
  return kRoot;
}

inline unsigned FirstCluster(const std::string& bytes, std::size_t entry) {
  return static_cast<unsigned char>(bytes[entry + 26]) |
         static_cast<unsigned char>(bytes[entry + 27]) << 8;
}

inline void SetCluster(std::string& bytes, std::size_t entry, unsigned cluster) {
  bytes[entry + 26] = static_cast<char>(cluster & 0xFF);
  bytes[entry + 27] = static_cast<char>(cluster >> 8);
}

inline void SetSize(std::string& bytes, std::size_t entry, unsigned size) {
  for (int i = 0; i < 4; ++i) bytes[entry + 28 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
}

// The FAT12 entry of `cluster` in copy `copy` of the table.
inline unsigned FatEntry(const std::string& bytes, unsigned cluster, int copy = 0) {
  const std::size_t at = kFirstFat + copy * kFatBytes + cluster + cluster / 2;
  const unsigned pair =
      static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
  return cluster % 2 ? pair >> 4 : pair & 0xFFF;
}

// Sets a FAT12 entry in copy `copy` of the table.
inline void SetFat(std::string& bytes, unsigned cluster, unsigned value, int copy = 0) {
  const std::size_t at = kFirstFat + copy * kFatBytes + cluster + cluster / 2;
  unsigned pair = static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
  pair = cluster % 2 ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | (value & 0xFFF);
  bytes[at] = static_cast<char>(pair & 0xFF);
  bytes[at + 1] = static_cast<char>(pair >> 8);
}

// Makes the image file hold exactly `bytes`.
inline void Overwrite(const DiskImage& image, const std::string& bytes) {
  std::ofstream(image.path(), std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace floppy_bytes

#endif  // STARTWRIGHT_TESTS_E2E_FLOPPY_BYTES_H_
