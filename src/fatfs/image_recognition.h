#ifndef STARTWRIGHT_FATFS_IMAGE_RECOGNITION_H_
#define STARTWRIGHT_FATFS_IMAGE_RECOGNITION_H_

#include <string>

#include "fatfs/block_file.h"
#include "fatfs/volume_layout.h"

namespace fatfs {

// What an image holds, as far as a drive is concerned: the FAT volume that
// DOS would make the drive, or why there is none.
struct Recognition {
  bool found = false;
  VolumeLayout layout;  // when found
  // When not found: what the file is ("a qcow2 disk image", "a dynamic VHD
  // image", "not a disk image startwright knows") and what the user can do
  // about it ("convert it to a raw image first: qemu-img convert -O raw
  // ..."), each a phrase without a final full stop.
  std::string what;
  std::string advice;
  // When not found: the file holds nothing of a disk image at all (it is
  // empty, too small, or bytes of no kind of image). `what` and `advice`
  // are then empty: the caller says so with the drive the file was given
  // for (see refusals.h: NotAnImageAdvice).
  bool not_an_image = false;
  // Where not_an_image and a disk image was plausibly meant: the image a
  // fresh floppy would be made as (the file itself where it is empty, else
  // a name beside it); empty where none was meant.
  std::string fresh_image;
};

// Recognises the image `file` by its content: a floppy or "superfloppy"
// with a FAT boot sector at its start, a floppy of a standard size without
// a boot sector (by its FAT's media byte), a hard disk with a partition
// table (the partition DOS makes drive C), and any of these inside a fixed
// VHD. `name` is the image as the user gave it, for the advice.
Recognition RecognizeImage(BlockFile& file, const std::string& name);

}  // namespace fatfs

#endif  // STARTWRIGHT_FATFS_IMAGE_RECOGNITION_H_
