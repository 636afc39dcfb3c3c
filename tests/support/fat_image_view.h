#ifndef STARTWRIGHT_TESTS_SUPPORT_FAT_IMAGE_VIEW_H_
#define STARTWRIGHT_TESTS_SUPPORT_FAT_IMAGE_VIEW_H_

// A FAT volume's root folder and its health read straight from an image's
// bytes, apart from the FatVolume code under test, without a copy of the
// image: what a crash test compares after each run.
#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fatfs/block_file.h"
#include "fatfs/volume_layout.h"

namespace fat_image_view {

// One file of the root as its user knows it.
struct RootFile {
  std::string name;       // the short name as shown: "AUTOEXEC.BAT"
  std::string long_name;  // its long name (the low byte of each unit), empty for none
  std::uint8_t attributes = 0;
  std::uint8_t case_bits = 0;
  std::string stamps;     // the entry's bytes 13 to 19 and 22 to 25: creation, access, write
  std::string contents;   // "<chain not whole>" where the chain ends early or loops
  auto operator<=>(const RootFile&) const = default;
};

// The root's files by short name, and what in it belongs to no file.
struct Root {
  std::map<std::string, RootFile> files;
  // Long-name parts that name no entry after them, volume labels aside.
  int orphan_parts = 0;
};

Root ReadRoot(const std::vector<char>& image, const fatfs::VolumeLayout& layout);

// "AUTOEXEC.BAT [AutoExec.Bat] attr 20 case 00 (41 bytes): lh mouse..."
std::string Show(const RootFile& file);

// What is wrong with the volume, or empty: FatVolume's own checks
// (CheckForWriting and FindLostClusters on `file`, which holds `image`),
// copies of the table that differ from the first, an FSInfo sector that is
// not whole or keeps a wrong free count, and long-name parts that name
// nothing.
std::string Unclean(fatfs::BlockFile& file, const std::vector<char>& image,
                    const fatfs::VolumeLayout& layout);

// Which structure of the volume a sector of the image is, from what
// `image` holds: `structure` one of "the partition table", "the boot
// sector", "the FSInfo sector", "a reserved sector", "FAT copy N", "the
// root folder", "a file's data", "a free cluster", "a lost cluster",
// "outside the volume"; `detail` says which part ("FAT copy 2, sector 1",
// "root folder sector 0 (slots 0-15: IO.SYS AUTOEXEC.BAT)", "cluster 40:
// data of README.TXT").
struct SectorRole {
  std::string structure;
  std::string detail;
};
SectorRole RoleOf(const std::vector<char>& image, const fatfs::VolumeLayout& layout,
                  std::uint64_t sector);

}  // namespace fat_image_view

#endif  // STARTWRIGHT_TESTS_SUPPORT_FAT_IMAGE_VIEW_H_
