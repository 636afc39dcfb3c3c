#ifndef STARTWRIGHT_TESTS_E2E_DOS_FLOPPY_IMAGE_H_
#define STARTWRIGHT_TESTS_E2E_DOS_FLOPPY_IMAGE_H_

#include <filesystem>
#include <utility>

#include "disk_images.h"

// A 1.44 MB FAT12 floppy image in a file (mformat -f 1440), the floppy
// DOSBox mounts as drive A.
class FloppyImage : public DiskImage {
 public:
  static constexpr long kClusterBytes = 512;  // one sector a cluster, as mformat -f 1440 makes it

  // Formats a new image at `file`.
  explicit FloppyImage(std::filesystem::path file)
      : DiskImage(std::move(file), ImageLayout::Floppy(1440)) {}
};

#endif  // STARTWRIGHT_TESTS_E2E_DOS_FLOPPY_IMAGE_H_
