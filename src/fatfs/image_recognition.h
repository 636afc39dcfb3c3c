#ifndef STARTWRIGHT_FATFS_IMAGE_RECOGNITION_H_
#define STARTWRIGHT_FATFS_IMAGE_RECOGNITION_H_

#include <cstdint>
#include <string>

#include "fatfs/block_file.h"
#include "fatfs/vhd_footer.h"
#include "fatfs/volume_layout.h"

namespace fatfs {

// Why an image holds no volume DOS would make a drive.
enum class RefusalKind {
  kNone,              // the image holds one
  kUnreadable,        // its first sectors cannot be read
  kConvertible,       // `format`: one a converter turns into a raw image
  kFloppyRecord,      // `format`: flux or track records, or compressed ones
  kNotFat,            // `format`: a volume of another file system, or a CD
  kVhd,               // `vhd`: dynamic, differencing or of another disk type
  kGpt,               // a GPT disk
  kNoFatPartition,    // a partition table with no primary FAT partition
  kDamaged,           // `problem`: the boot sector's; `in_partition`
  kVolumeOverflows,   // `volume_bytes` in a partition of `partition_bytes`
  kTruncated,         // the volume ends at `needed_bytes`, past `size`
  kAmbiguousFloppy,   // no BPB, and a size and media byte of several formats
  kBlank,             // a first sector of zeros, and no CD
  kUnknown,           // a first sector of no kind, yet with the 55 AA mark
  kNotAnImage,        // of `size` bytes: too small, or of no kind of image
};

// Formats of other programs, told apart by their first bytes.
enum class ForeignFormat {
  kNone,
  kQcow2,
  kVmdk,
  kVdi,
  kVhdx,
  k86f,
  kImageDisk,
  kTeledisk,
  kNtfs,
  kExfat,
  kCd,
};

// The facts a refusal rests on, as plain data; each field holds only for
// the kinds that name it above.
struct Refusal {
  RefusalKind kind = RefusalKind::kNone;
  ForeignFormat format = ForeignFormat::kNone;
  VhdKind vhd = VhdKind::kNone;
  std::string problem;  // what is impossible in the boot sector, as a phrase
  bool in_partition = false;  // the damaged boot sector is a partition's
  std::uint64_t volume_bytes = 0;
  std::uint64_t partition_bytes = 0;
  std::uint64_t needed_bytes = 0;
  std::uint64_t size = 0;  // of the image (kTruncated) or the file (kNotAnImage)

  bool operator==(const Refusal&) const = default;
};

// What an image holds, as far as a drive is concerned: the FAT volume that
// DOS would make the drive, or why there is none.
struct Recognition {
  bool found = false;
  VolumeLayout layout;  // when found
  Refusal refusal;      // when not found
};

// Recognises the image `file` by its content: a floppy or "superfloppy"
// with a FAT boot sector at its start, a floppy of a standard size without
// a boot sector (by its FAT's media byte), a hard disk with a partition
// table (the partition DOS makes drive C), and any of these inside a fixed
// VHD.
Recognition RecognizeImage(BlockFile& file);

// Whether a file that holds no disk image was plausibly meant as one: it has
// the size of a standard floppy or of a hard disk of whole cylinders (63
// sectors of 16 or 255 heads), or the name of an image (.img, .ima, .flp,
// .dsk, .vhd, in any case).
bool PlausiblyAnImage(std::uint64_t size, const std::string& name);

}  // namespace fatfs

#endif  // STARTWRIGHT_FATFS_IMAGE_RECOGNITION_H_
