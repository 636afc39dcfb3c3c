#include "fatfs/foreign_formats.h"

#include <cstring>

#include "fatfs/byte_order.h"
#include "fatfs/refusals.h"

namespace fatfs {
namespace {

bool StartsWith(const unsigned char* bytes, const char* magic, std::size_t size) {
  return std::memcmp(bytes, magic, size) == 0;
}

// Formats a converter can turn into a raw image.
const char* ConvertibleFormat(const unsigned char* first) {
  if (StartsWith(first, "QFI\xfb", 4)) return "a qcow2 disk image";
  if (StartsWith(first, "KDMV", 4) || StartsWith(first, "# Disk DescriptorFile", 21))
    return "a VMDK disk image";
  if (Le32(first + 0x40) == 0xBEDA107F) return "a VDI disk image";
  if (StartsWith(first, "vhdxfile", 8)) return "a VHDX disk image";
  return nullptr;
}

// Floppy formats that record tracks rather than sectors, or compress them.
const char* FloppyRecordFormat(const unsigned char* first) {
  if (StartsWith(first, "86BF", 4)) return "an 86F floppy image";
  if (StartsWith(first, "IMD ", 4)) return "an ImageDisk floppy image";
  // Upper case for a plain image, lower case for a compressed one.
  if (StartsWith(first, "TD\0", 3) || StartsWith(first, "td\0", 3))
    return "a Teledisk floppy image";
  return nullptr;
}

// Boot sectors of other file systems, which name themselves where a FAT
// boot sector names the program that formatted it.
const char* OtherFileSystem(const unsigned char* first) {
  if (StartsWith(first + 3, "NTFS    ", 8)) return "an NTFS volume image";
  if (StartsWith(first + 3, "EXFAT   ", 8)) return "an exFAT volume image";
  return nullptr;
}

}  // namespace

bool RecognizeForeignFormat(const unsigned char* first, const std::string& name,
                            Recognition& refusal) {
  if (const char* what = ConvertibleFormat(first)) {
    refusal = RefuseConvertible(what, name);
  } else if (const char* record = FloppyRecordFormat(first)) {
    refusal = RefuseFloppyRecord(record, name);
  } else if (const char* file_system = OtherFileSystem(first)) {
    refusal = RefuseNotFat(file_system, name);
  } else if (VhdKind kind = ReadVhdFooter(first);
             kind != VhdKind::kNone && kind != VhdKind::kFixed) {
    // The copy of the footer that dynamic and differencing images start with.
    refusal = RefuseVhd(kind, name);
  } else {
    return false;
  }
  return true;
}

bool RecognizeCdImage(BlockFile& file, std::uint64_t size, const std::string& name,
                      Recognition& refusal) {
  constexpr std::uint64_t kDescriptor = 16 * 2048;
  unsigned char id[6];
  if (size < kDescriptor + sizeof id ||
      !file.ReadAt(kDescriptor, reinterpret_cast<char*>(id), sizeof id) ||
      std::memcmp(id + 1, "CD001", 5) != 0)
    return false;
  refusal = RefuseNotFat("a CD image", name);
  return true;
}

Recognition RefuseVhd(VhdKind kind, const std::string& name) {
  switch (kind) {
    case VhdKind::kDynamic:
      return RefuseConvertible("a dynamic VHD image", name);
    case VhdKind::kDifferencing:
      return RefuseDifferencingVhd(name);
    default:
      return RefuseConvertible("a VHD image of an unknown disk type", name);
  }
}

}  // namespace fatfs
