#ifndef STARTWRIGHT_TESTS_SUPPORT_FAT_TEST_IMAGES_H_
#define STARTWRIGHT_TESTS_SUPPORT_FAT_TEST_IMAGES_H_

#include <cstdint>
#include <vector>

#include "fatfs/boot_sector.h"
#include "fatfs/floppy_formats.h"

// Small disk images made byte by byte, for the tests of the FAT code.
namespace fat_test_images {

inline void PutLe16(std::vector<char>& image, std::uint64_t at, std::uint32_t value) {
  image[at] = static_cast<char>(value & 0xFF);
  image[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline void PutLe32(std::vector<char>& image, std::uint64_t at, std::uint32_t value) {
  PutLe16(image, at, value & 0xFFFF);
  PutLe16(image, at + 2, value >> 16);
}

inline void PutBe32(std::vector<char>& image, std::uint64_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// A boot sector with `bpb`, a jump before it and the 55 AA signature.
inline void PutBootSector(std::vector<char>& image, std::uint64_t at, const fatfs::Bpb& bpb) {
  image[at] = static_cast<char>(0xEB);
  image[at + 1] = 0x3C;
  image[at + 2] = static_cast<char>(0x90);
  PutLe16(image, at + 0x0B, bpb.bytes_per_sector);
  image[at + 0x0D] = static_cast<char>(bpb.sectors_per_cluster);
  PutLe16(image, at + 0x0E, bpb.reserved_sectors);
  image[at + 0x10] = static_cast<char>(bpb.fat_count);
  PutLe16(image, at + 0x11, bpb.root_entries);
  PutLe16(image, at + 0x13, bpb.total_sectors_16);
  image[at + 0x15] = static_cast<char>(bpb.media);
  PutLe16(image, at + 0x16, bpb.sectors_per_fat_16);
  PutLe32(image, at + 0x20, bpb.total_sectors_32);
  if (bpb.sectors_per_fat_16 == 0) {  // the FAT32 fields overlay FAT16's
    PutLe32(image, at + 0x24, bpb.sectors_per_fat_32);
    PutLe32(image, at + 0x2C, bpb.root_cluster);
    PutLe16(image, at + 0x30, bpb.fsinfo_sector);
  }
  image[at + 510] = 0x55;
  image[at + 511] = static_cast<char>(0xAA);
}

inline fatfs::Bpb FloppyBpb(const fatfs::FloppyFormat& format) {
  fatfs::Bpb bpb;
  bpb.bytes_per_sector = 512;
  bpb.sectors_per_cluster = format.sectors_per_cluster;
  bpb.reserved_sectors = 1;
  bpb.fat_count = 2;
  bpb.root_entries = format.root_entries;
  bpb.total_sectors_16 = format.total_sectors();
  bpb.media = format.media;
  bpb.sectors_per_fat_16 = format.sectors_per_fat;
  return bpb;
}

inline const fatfs::FloppyFormat& Format(std::uint32_t kilobytes) {
  for (const fatfs::FloppyFormat& format : fatfs::StandardFloppyFormats()) {
    if (format.kilobytes == kilobytes) return format;
  }
  return fatfs::StandardFloppyFormats()[0];
}

// A FAT16 volume of `clusters` clusters of 4 sectors, its FAT as small as
// they allow.
inline fatfs::Bpb Fat16Bpb(std::uint32_t clusters) {
  fatfs::Bpb bpb;
  bpb.bytes_per_sector = 512;
  bpb.sectors_per_cluster = 4;
  bpb.reserved_sectors = 1;
  bpb.fat_count = 2;
  bpb.root_entries = 512;
  bpb.media = 0xF8;
  bpb.sectors_per_fat_16 = ((clusters + 2) * 2 + 511) / 512;
  std::uint32_t total = 1 + 2 * bpb.sectors_per_fat_16 + 32 + clusters * 4;
  if (total < 65536) bpb.total_sectors_16 = total;
  else bpb.total_sectors_32 = total;
  return bpb;
}

// A FAT32 volume of `clusters` clusters of one sector.
inline fatfs::Bpb Fat32Bpb(std::uint32_t clusters) {
  fatfs::Bpb bpb;
  bpb.bytes_per_sector = 512;
  bpb.sectors_per_cluster = 1;
  bpb.reserved_sectors = 32;
  bpb.fat_count = 2;
  bpb.media = 0xF8;
  bpb.sectors_per_fat_32 = ((clusters + 2) * 4 + 511) / 512;
  bpb.total_sectors_32 = 32 + 2 * bpb.sectors_per_fat_32 + clusters;
  bpb.root_cluster = 2;
  bpb.fsinfo_sector = 1;
  return bpb;
}

inline std::uint64_t VolumeBytes(const fatfs::Bpb& bpb) {
  std::uint32_t total = bpb.total_sectors_16 != 0 ? bpb.total_sectors_16 : bpb.total_sectors_32;
  return std::uint64_t{total} * bpb.bytes_per_sector;
}

// Partition table entry `index` of the MBR at the image's start.
inline void PutPartition(std::vector<char>& image, int index, std::uint8_t status,
                         std::uint8_t type, std::uint32_t first, std::uint32_t count) {
  std::uint64_t at = 446 + 16 * index;
  image[at] = static_cast<char>(status);
  image[at + 4] = static_cast<char>(type);
  PutLe32(image, at + 8, first);
  PutLe32(image, at + 12, count);
  image[510] = 0x55;
  image[511] = static_cast<char>(0xAA);
}

// The 512-byte footer a VHD of `disk_type` ends with.
inline void PutVhdFooter(std::vector<char>& image, std::uint64_t at, std::uint32_t disk_type) {
  const char cookie[] = "conectix";
  for (int i = 0; i < 8; ++i) image[at + i] = cookie[i];
  PutBe32(image, at + 60, disk_type);
}

}  // namespace fat_test_images

#endif  // STARTWRIGHT_TESTS_SUPPORT_FAT_TEST_IMAGES_H_
