#ifndef STARTWRIGHT_FATFS_VOLUME_LAYOUT_H_
#define STARTWRIGHT_FATFS_VOLUME_LAYOUT_H_

#include <cstdint>

namespace fatfs {

// Decided by the number of clusters, as every FAT driver decides it, never
// by a label or a partition type.
enum class FatType { kFat12, kFat16, kFat32 };

// Where one FAT volume lies in an image, and how it is laid out: what its
// boot sector says (or, for a floppy without one, what its format implies),
// checked so that every region lies inside the volume and the image.
struct VolumeLayout {
  std::uint64_t volume_offset = 0;  // bytes from the image's start to the boot sector
  std::uint32_t bytes_per_sector = 512;
  std::uint32_t sectors_per_cluster = 1;
  std::uint32_t reserved_sectors = 1;
  std::uint32_t fat_count = 2;
  std::uint32_t root_entries = 0;   // the fixed root's entries; 0 on FAT32
  std::uint32_t sectors_per_fat = 0;
  std::uint32_t total_sectors = 0;
  std::uint32_t root_cluster = 0;   // FAT32: the root folder's first cluster
  std::uint32_t fsinfo_sector = 0;  // FAT32: the FSInfo sector, 0 when there is none
  std::uint8_t media = 0;
  FatType type = FatType::kFat12;
  std::uint32_t cluster_count = 0;  // data clusters: numbered 2 to cluster_count + 1

  std::uint32_t cluster_bytes() const { return bytes_per_sector * sectors_per_cluster; }
  std::uint64_t sector_offset(std::uint64_t sector) const {
    return volume_offset + sector * bytes_per_sector;
  }
  std::uint64_t fat_offset(std::uint32_t copy) const {
    return sector_offset(reserved_sectors + std::uint64_t{copy} * sectors_per_fat);
  }
  std::uint32_t root_sectors() const {
    return (root_entries * 32 + bytes_per_sector - 1) / bytes_per_sector;
  }
  // The fixed root folder of FAT12 and FAT16.
  std::uint64_t root_offset() const {
    return sector_offset(reserved_sectors + std::uint64_t{fat_count} * sectors_per_fat);
  }
  std::uint64_t first_data_sector() const {
    return reserved_sectors + std::uint64_t{fat_count} * sectors_per_fat + root_sectors();
  }
  std::uint64_t cluster_offset(std::uint32_t cluster) const {
    return sector_offset(first_data_sector() + std::uint64_t{cluster - 2} * sectors_per_cluster);
  }
};

}  // namespace fatfs

#endif  // STARTWRIGHT_FATFS_VOLUME_LAYOUT_H_
