#include "fatfs/image_recognition.h"

#include <cstdint>

#include "fatfs/boot_sector.h"
#include "fatfs/floppy_formats.h"
#include "fatfs/foreign_formats.h"
#include "fatfs/partition_table.h"
#include "fatfs/vhd_footer.h"

namespace fatfs {
namespace {

// Recognition reads a handful of sectors, never the image as a whole, so
// that a large hard disk image costs no more than a floppy.
struct Sector {
  unsigned char bytes[kBootSectorBytes] = {};
};

bool ReadSector(BlockFile& file, std::uint64_t offset, Sector& sector) {
  return file.ReadAt(offset, reinterpret_cast<char*>(sector.bytes), kBootSectorBytes);
}

Recognition Found(const VolumeLayout& layout) {
  Recognition found;
  found.found = true;
  found.layout = layout;
  return found;
}

Recognition Refused(RefusalKind kind) {
  Recognition refused;
  refused.refusal.kind = kind;
  return refused;
}

Recognition Refused(const Refusal& refusal) {
  Recognition refused;
  refused.refusal = refusal;
  return refused;
}

Recognition Truncated(std::uint64_t needed, std::uint64_t size) {
  Recognition refused = Refused(RefusalKind::kTruncated);
  refused.refusal.needed_bytes = needed;
  refused.refusal.size = size;
  return refused;
}

Recognition Damaged(const std::string& problem, bool in_partition) {
  Recognition refused = Refused(RefusalKind::kDamaged);
  refused.refusal.problem = problem;
  refused.refusal.in_partition = in_partition;
  return refused;
}

Recognition NotAnImage(std::uint64_t size) {
  Recognition refused = Refused(RefusalKind::kNotAnImage);
  refused.refusal.size = size;
  return refused;
}

// A volume at `offset` in an image of `size` bytes: its clusters must all
// lie in the image. Sectors past the last whole cluster hold nothing, so an
// image that leaves them out is still whole.
Recognition Place(VolumeLayout layout, std::uint64_t offset, std::uint64_t size) {
  layout.volume_offset = offset;
  std::uint64_t used =
      layout.first_data_sector() + std::uint64_t{layout.cluster_count} * layout.sectors_per_cluster;
  std::uint64_t end = offset + used * layout.bytes_per_sector;
  if (end > size) return Truncated(end, size);
  return Found(layout);
}

// The partition DOS makes drive C, and the volume in it.
Recognition RecognizePartitioned(BlockFile& file, std::uint64_t size, const PartitionTable& table) {
  if (HasGptGuard(table)) return Refused(RefusalKind::kGpt);
  int index = DriveCEntry(table);
  if (index < 0) return Refused(RefusalKind::kNoFatPartition);
  const PartitionEntry& entry = table.entries[index];
  std::uint64_t offset = entry.first_sector * kPartitionSectorBytes;
  if (offset + kBootSectorBytes > size) return Truncated(offset + kBootSectorBytes, size);
  Sector boot_sector;
  if (!ReadSector(file, offset, boot_sector)) return Refused(RefusalKind::kUnreadable);
  BootSector boot = ParseBootSector(boot_sector.bytes);
  if (!boot.valid) return Damaged(boot.problem, true);
  std::uint64_t volume_bytes =
      std::uint64_t{boot.layout.total_sectors} * boot.layout.bytes_per_sector;
  std::uint64_t partition_bytes = entry.sector_count * kPartitionSectorBytes;
  if (volume_bytes > partition_bytes) {
    Recognition refused = Refused(RefusalKind::kVolumeOverflows);
    refused.refusal.volume_bytes = volume_bytes;
    refused.refusal.partition_bytes = partition_bytes;
    return refused;
  }
  return Place(boot.layout, offset, size);
}

// A floppy of DOS 1 or 2, whose boot sector has no BPB: its size and the
// media byte that opens its FAT, followed by FF FF, tell its format.
bool RecognizeBpblessFloppy(BlockFile& file, std::uint64_t size, Recognition& result) {
  unsigned char fat_start[3];
  if (size < 2 * kBootSectorBytes ||
      !file.ReadAt(kBootSectorBytes, reinterpret_cast<char*>(fat_start), sizeof fat_start))
    return false;
  if (fat_start[1] != 0xFF || fat_start[2] != 0xFF) return false;
  FloppyFind find = FindFloppyFormat(StandardFloppyFormats(), size, fat_start[0]);
  if (find.match == FloppyMatch::kNone) return false;
  result = find.match == FloppyMatch::kOne ? Found(FloppyLayout(*find.format))
                                           : Refused(RefusalKind::kAmbiguousFloppy);
  return true;
}

bool IsBlank(const Sector& sector) {
  for (unsigned char byte : sector.bytes) {
    if (byte != 0) return false;
  }
  return true;
}

// A raw image of `size` bytes from the file's start: a floppy or a
// partitionless disk with a BPB, a hard disk with a partition table, or a
// floppy without a BPB. A BPB that holds wins over a partition table, as
// the boot code of a partition table never looks like one.
Recognition RecognizeRaw(BlockFile& file, std::uint64_t size, const Sector& first) {
  if (size < kBootSectorBytes) return NotAnImage(size);
  BootSector boot = ParseBootSector(first.bytes);
  if (boot.valid) return Place(boot.layout, 0, size);
  PartitionTable table;
  bool has_table = ReadPartitionTable(first.bytes, table);
  // A boot sector with a broken BPB may leave the table's bytes all 0.
  if (has_table && !(IsEmpty(table) && StartsWithJump(first.bytes)))
    return RecognizePartitioned(file, size, table);
  Recognition floppy;
  if (RecognizeBpblessFloppy(file, size, floppy)) return floppy;
  if (StartsWithJump(first.bytes)) return Damaged(boot.problem, false);
  if (IsBlank(first)) {
    if (!IsCdImage(file, size)) return Refused(RefusalKind::kBlank);
    Recognition cd = Refused(RefusalKind::kNotFat);
    cd.refusal.format = ForeignFormat::kCd;
    return cd;
  }
  // Without the boot signature, the bytes are of no kind of disk image.
  if (first.bytes[510] != 0x55 || first.bytes[511] != 0xAA) return NotAnImage(size);
  return Refused(RefusalKind::kUnknown);
}

}  // namespace

Recognition RecognizeImage(BlockFile& file) {
  std::uint64_t size = file.Size();
  Sector first;
  std::uint64_t head = size < kBootSectorBytes ? size : kBootSectorBytes;
  if (!file.ReadAt(0, reinterpret_cast<char*>(first.bytes), head))
    return Refused(RefusalKind::kUnreadable);
  Refusal foreign;
  if (RecognizeForeignFormat(first.bytes, foreign)) return Refused(foreign);
  if (size >= kVhdFooterBytes) {
    Sector footer;
    if (!ReadSector(file, size - kVhdFooterBytes, footer)) return Refused(RefusalKind::kUnreadable);
    VhdKind kind = ReadVhdFooter(footer.bytes);
    // A fixed VHD is a raw image with the footer after it, never part of it.
    if (kind == VhdKind::kFixed) return RecognizeRaw(file, size - kVhdFooterBytes, first);
    if (kind != VhdKind::kNone) return Refused(VhdRefusal(kind));
  }
  return RecognizeRaw(file, size, first);
}

bool PlausiblyAnImage(std::uint64_t size, const std::string& name) {
  for (const FloppyFormat& format : StandardFloppyFormats()) {
    if (size == format.image_bytes()) return true;
  }
  for (std::uint64_t heads : {16u, 255u}) {
    const std::uint64_t cylinder = heads * 63 * 512;
    if (size != 0 && size % cylinder == 0) return true;
  }
  const std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos || name.find_first_of("/\\:", dot) != std::string::npos)
    return false;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const char* known : {"img", "ima", "flp", "dsk", "vhd"}) {
    if (extension == known) return true;
  }
  return false;
}

}  // namespace fatfs
