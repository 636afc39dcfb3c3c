#ifndef STARTWRIGHT_FATFS_FLOPPY_FORMATS_H_
#define STARTWRIGHT_FATFS_FLOPPY_FORMATS_H_

#include <cstdint>
#include <span>

#include "fatfs/volume_layout.h"

namespace fatfs {

// A floppy format as DOS lays it out: one reserved sector, two FATs, and
// 512-byte sectors. Early floppies carry no BPB; DOS knew their layout from
// the FAT's first byte, the media byte, and so does the table below.
struct FloppyFormat {
  const char* name;  // as a user knows it: "1.44 MB"
  std::uint32_t kilobytes;
  std::uint16_t tracks;
  std::uint16_t sides;
  std::uint16_t sectors_per_track;
  std::uint8_t media;
  std::uint8_t sectors_per_cluster;
  std::uint16_t root_entries;
  std::uint16_t sectors_per_fat;

  std::uint32_t total_sectors() const { return std::uint32_t{tracks} * sides * sectors_per_track; }
  std::uint64_t image_bytes() const { return std::uint64_t{total_sectors()} * 512; }
};

// The formats DOS 1.0 to 7.1 made, DMF's 1.68 MB among them.
std::span<const FloppyFormat> StandardFloppyFormats();

enum class FloppyMatch { kNone, kOne, kSeveral };

struct FloppyFind {
  FloppyMatch match = FloppyMatch::kNone;
  const FloppyFormat* format = nullptr;  // the one that fits, when there is one
};

// The format of `formats` that an image of `image_bytes` whose FAT opens
// with `media` has.
FloppyFind FindFloppyFormat(std::span<const FloppyFormat> formats, std::uint64_t image_bytes,
                            std::uint8_t media);

// The volume a format implies, its clusters counted.
VolumeLayout FloppyLayout(const FloppyFormat& format);

}  // namespace fatfs

#endif  // STARTWRIGHT_FATFS_FLOPPY_FORMATS_H_
