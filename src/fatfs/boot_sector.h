#ifndef STARTWRIGHT_FATFS_BOOT_SECTOR_H_
#define STARTWRIGHT_FATFS_BOOT_SECTOR_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "fatfs/volume_layout.h"

namespace fatfs {

// How much of a boot sector is read: the BPB and the signature lie in its
// first 512 bytes whatever the sector size.
inline constexpr std::size_t kBootSectorBytes = 512;

// A boot sector's BPB as it stands, before any of it is believed.
struct Bpb {
  std::uint32_t bytes_per_sector = 0;
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t reserved_sectors = 0;
  std::uint32_t fat_count = 0;
  std::uint32_t root_entries = 0;
  std::uint32_t total_sectors_16 = 0;
  std::uint8_t media = 0;
  std::uint32_t sectors_per_fat_16 = 0;
  std::uint32_t total_sectors_32 = 0;
  std::uint32_t sectors_per_fat_32 = 0;  // at 0x24: only FAT32 has it
  std::uint32_t root_cluster = 0;
  std::uint32_t fsinfo_sector = 0;
};

// A boot sector checked in itself: every field possible and every region
// inside the volume it describes. Where that volume lies in an image, and
// whether the image holds it, is the caller's to check.
struct BootSector {
  bool valid = false;
  VolumeLayout layout;  // when valid; its volume_offset is 0
  std::string problem;  // when not: what is impossible, as a phrase
};

// DOS boot sectors open with a jump over the BPB: EB xx or E9 xx xx.
bool StartsWithJump(const unsigned char* sector);

Bpb ReadBpb(const unsigned char* sector);
BootSector CheckBpb(const Bpb& bpb);
// The first kBootSectorBytes of a volume, read and checked.
BootSector ParseBootSector(const unsigned char* sector);

// Counts the clusters of `layout` and decides its FAT type by that count,
// then checks that the FAT can hold them. `fat32_fields` tells whether the
// FAT's size came from the FAT32 field, which only FAT32 may use. Returns
// the problem, empty when there is none.
std::string SizeClusters(VolumeLayout& layout, bool fat32_fields);

}  // namespace fatfs

#endif  // STARTWRIGHT_FATFS_BOOT_SECTOR_H_
