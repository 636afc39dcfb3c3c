#include "fatfs/image_recognition.h"

#include <cstdint>

#include "fatfs/boot_sector.h"
#include "fatfs/floppy_formats.h"
#include "fatfs/foreign_formats.h"
#include "textio/number_text.h"
#include "fatfs/partition_table.h"
#include "fatfs/refusals.h"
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

// A volume at `offset` in an image of `size` bytes: its clusters must all
// lie in the image. Sectors past the last whole cluster hold nothing, so an
// image that leaves them out is still whole.
Recognition Place(VolumeLayout layout, std::uint64_t offset, std::uint64_t size,
                  const std::string& name) {
  layout.volume_offset = offset;
  std::uint64_t used =
      layout.first_data_sector() + std::uint64_t{layout.cluster_count} * layout.sectors_per_cluster;
  std::uint64_t end = offset + used * layout.bytes_per_sector;
  if (end > size) return RefuseTruncated(end, size, name);
  return Found(layout);
}

// The partition DOS makes drive C, and the volume in it.
Recognition RecognizePartitioned(BlockFile& file, std::uint64_t size, const PartitionTable& table,
                                 const std::string& name) {
  if (HasGptGuard(table)) return RefuseGpt(name);
  int index = DriveCEntry(table);
  if (index < 0) return RefuseNoFatPartition(name);
  const PartitionEntry& entry = table.entries[index];
  std::uint64_t offset = entry.first_sector * kPartitionSectorBytes;
  if (offset + kBootSectorBytes > size)
    return RefuseTruncated(offset + kBootSectorBytes, size, name);
  Sector boot_sector;
  if (!ReadSector(file, offset, boot_sector)) return RefuseUnreadable();
  BootSector boot = ParseBootSector(boot_sector.bytes);
  if (!boot.valid) return RefuseDamaged(boot.problem, true, name);
  std::uint64_t volume_bytes =
      std::uint64_t{boot.layout.total_sectors} * boot.layout.bytes_per_sector;
  std::uint64_t partition_bytes = entry.sector_count * kPartitionSectorBytes;
  if (volume_bytes > partition_bytes)
    return RefuseDamaged("a volume of " + textio::Decimal(volume_bytes) + " bytes in a partition of " +
                             textio::Decimal(partition_bytes) + " bytes",
                         true, name);
  return Place(boot.layout, offset, size, name);
}

// A floppy of DOS 1 or 2, whose boot sector has no BPB: its size and the
// media byte that opens its FAT, followed by FF FF, tell its format.
bool RecognizeBpblessFloppy(BlockFile& file, std::uint64_t size, Recognition& result,
                            const std::string& name) {
  unsigned char fat_start[3];
  if (size < 2 * kBootSectorBytes ||
      !file.ReadAt(kBootSectorBytes, reinterpret_cast<char*>(fat_start), sizeof fat_start))
    return false;
  if (fat_start[1] != 0xFF || fat_start[2] != 0xFF) return false;
  FloppyFind find = FindFloppyFormat(StandardFloppyFormats(), size, fat_start[0]);
  if (find.match == FloppyMatch::kNone) return false;
  result = find.match == FloppyMatch::kOne ? Found(FloppyLayout(*find.format))
                                           : RefuseAmbiguousFloppy(name);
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
Recognition RecognizeRaw(BlockFile& file, std::uint64_t size, const Sector& first,
                         const std::string& name) {
  if (size < kBootSectorBytes) return RefuseNotAnImage(size, name);
  BootSector boot = ParseBootSector(first.bytes);
  if (boot.valid) return Place(boot.layout, 0, size, name);
  PartitionTable table;
  bool has_table = ReadPartitionTable(first.bytes, table);
  // A boot sector with a broken BPB may leave the table's bytes all 0.
  if (has_table && !(IsEmpty(table) && StartsWithJump(first.bytes)))
    return RecognizePartitioned(file, size, table, name);
  Recognition floppy;
  if (RecognizeBpblessFloppy(file, size, floppy, name)) return floppy;
  if (StartsWithJump(first.bytes)) return RefuseDamaged(boot.problem, false, name);
  if (IsBlank(first)) {
    Recognition cd;
    return RecognizeCdImage(file, size, name, cd) ? cd : RefuseBlank(name);
  }
  return RefuseUnknown(first.bytes[510] == 0x55 && first.bytes[511] == 0xAA, size, name);
}

}  // namespace

Recognition RecognizeImage(BlockFile& file, const std::string& name) {
  std::uint64_t size = file.Size();
  Sector first;
  std::uint64_t head = size < kBootSectorBytes ? size : kBootSectorBytes;
  if (!file.ReadAt(0, reinterpret_cast<char*>(first.bytes), head)) return RefuseUnreadable();
  Recognition refusal;
  if (RecognizeForeignFormat(first.bytes, name, refusal)) return refusal;
  if (size >= kVhdFooterBytes) {
    Sector footer;
    if (!ReadSector(file, size - kVhdFooterBytes, footer)) return RefuseUnreadable();
    VhdKind kind = ReadVhdFooter(footer.bytes);
    // A fixed VHD is a raw image with the footer after it, never part of it.
    if (kind == VhdKind::kFixed) return RecognizeRaw(file, size - kVhdFooterBytes, first, name);
    if (kind != VhdKind::kNone) return RefuseVhd(kind, name);
  }
  return RecognizeRaw(file, size, first, name);
}

}  // namespace fatfs
