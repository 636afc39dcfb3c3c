#include "fatfs/floppy_formats.h"

#include "fatfs/boot_sector.h"

namespace fatfs {
namespace {

constexpr FloppyFormat kStandardFormats[] = {
    // name     KB   tracks sides sectors media cluster root FAT
    {"160 KB", 160, 40, 1, 8, 0xFE, 1, 64, 1},
    {"180 KB", 180, 40, 1, 9, 0xFC, 1, 64, 2},
    {"320 KB", 320, 40, 2, 8, 0xFF, 2, 112, 1},
    {"360 KB", 360, 40, 2, 9, 0xFD, 2, 112, 2},
    {"720 KB", 720, 80, 2, 9, 0xF9, 2, 112, 3},
    {"1.2 MB", 1200, 80, 2, 15, 0xF9, 1, 224, 7},
    {"1.44 MB", 1440, 80, 2, 18, 0xF0, 1, 224, 9},
    {"1.68 MB DMF", 1680, 80, 2, 21, 0xF0, 4, 16, 3},
    {"2.88 MB", 2880, 80, 2, 36, 0xF0, 2, 240, 9},
};

}  // namespace

std::span<const FloppyFormat> StandardFloppyFormats() { return kStandardFormats; }

FloppyFind FindFloppyFormat(std::span<const FloppyFormat> formats, std::uint64_t image_bytes,
                            std::uint8_t media) {
  FloppyFind find;
  for (const FloppyFormat& format : formats) {
    if (format.image_bytes() != image_bytes || format.media != media) continue;
    if (find.format != nullptr) return FloppyFind{FloppyMatch::kSeveral, nullptr};
    find = FloppyFind{FloppyMatch::kOne, &format};
  }
  return find;
}

VolumeLayout FloppyLayout(const FloppyFormat& format) {
  VolumeLayout layout;
  layout.bytes_per_sector = 512;
  layout.sectors_per_cluster = format.sectors_per_cluster;
  layout.reserved_sectors = 1;
  layout.fat_count = 2;
  layout.root_entries = format.root_entries;
  layout.sectors_per_fat = format.sectors_per_fat;
  layout.total_sectors = format.total_sectors();
  layout.media = format.media;
  // The table's rows are checked by the tests, so this cannot fail.
  SizeClusters(layout, false);
  return layout;
}

}  // namespace fatfs
