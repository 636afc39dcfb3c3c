#include "fatfs/foreign_formats.h"

#include <cstring>

#include "fatfs/byte_order.h"

namespace fatfs {
namespace {

bool StartsWith(const unsigned char* bytes, const char* magic, std::size_t size) {
  return std::memcmp(bytes, magic, size) == 0;
}

// Formats a converter can turn into a raw image.
ForeignFormat ConvertibleFormat(const unsigned char* first) {
  if (StartsWith(first, "QFI\xfb", 4)) return ForeignFormat::kQcow2;
  if (StartsWith(first, "KDMV", 4) || StartsWith(first, "# Disk DescriptorFile", 21))
    return ForeignFormat::kVmdk;
  if (Le32(first + 0x40) == 0xBEDA107F) return ForeignFormat::kVdi;
  if (StartsWith(first, "vhdxfile", 8)) return ForeignFormat::kVhdx;
  return ForeignFormat::kNone;
}

// Floppy formats that record tracks rather than sectors, or compress them.
ForeignFormat FloppyRecordFormat(const unsigned char* first) {
  if (StartsWith(first, "86BF", 4)) return ForeignFormat::k86f;
  if (StartsWith(first, "IMD ", 4)) return ForeignFormat::kImageDisk;
  // Upper case for a plain image, lower case for a compressed one.
  if (StartsWith(first, "TD\0", 3) || StartsWith(first, "td\0", 3))
    return ForeignFormat::kTeledisk;
  return ForeignFormat::kNone;
}

// Boot sectors of other file systems, which name themselves where a FAT
// boot sector names the program that formatted it.
ForeignFormat OtherFileSystem(const unsigned char* first) {
  if (StartsWith(first + 3, "NTFS    ", 8)) return ForeignFormat::kNtfs;
  if (StartsWith(first + 3, "EXFAT   ", 8)) return ForeignFormat::kExfat;
  return ForeignFormat::kNone;
}

Refusal OfFormat(RefusalKind kind, ForeignFormat format) {
  Refusal refusal;
  refusal.kind = kind;
  refusal.format = format;
  return refusal;
}

}  // namespace

bool RecognizeForeignFormat(const unsigned char* first, Refusal& refusal) {
  if (ForeignFormat format = ConvertibleFormat(first); format != ForeignFormat::kNone) {
    refusal = OfFormat(RefusalKind::kConvertible, format);
  } else if (format = FloppyRecordFormat(first); format != ForeignFormat::kNone) {
    refusal = OfFormat(RefusalKind::kFloppyRecord, format);
  } else if (format = OtherFileSystem(first); format != ForeignFormat::kNone) {
    refusal = OfFormat(RefusalKind::kNotFat, format);
  } else if (VhdKind kind = ReadVhdFooter(first);
             kind != VhdKind::kNone && kind != VhdKind::kFixed) {
    // The copy of the footer that dynamic and differencing images start with.
    refusal = VhdRefusal(kind);
  } else {
    return false;
  }
  return true;
}

bool IsCdImage(BlockFile& file, std::uint64_t size) {
  constexpr std::uint64_t kDescriptor = 16 * 2048;
  unsigned char id[6];
  return size >= kDescriptor + sizeof id &&
         file.ReadAt(kDescriptor, reinterpret_cast<char*>(id), sizeof id) &&
         std::memcmp(id + 1, "CD001", 5) == 0;
}

Refusal VhdRefusal(VhdKind kind) {
  Refusal refusal;
  refusal.kind = RefusalKind::kVhd;
  refusal.vhd = kind;
  return refusal;
}

}  // namespace fatfs
