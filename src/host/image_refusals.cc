#include "host/image_refusals.h"

#include <utility>

#include "textio/number_text.h"

namespace host {
namespace {

using fatfs::ForeignFormat;
using fatfs::Refusal;
using fatfs::RefusalKind;
using fatfs::VhdKind;

RefusalWords Words(std::string what, std::string advice) {
  return RefusalWords{std::move(what), std::move(advice)};
}

// A name as a word of a command the user can paste.
std::string CommandWord(const std::string& name) {
  if (name.find_first_of(" \t") == std::string::npos) return name;
  return "\"" + name + "\"";
}

std::string MakeFloppy(const std::string& target) {
  return "mformat -f 1440 -C -i " + CommandWord(target) + " ::";
}

std::string FloppyBeside(const std::string& name) {
  return MakeFloppy(SiblingImageName(name, "-floppy"));
}

const char* FormatName(ForeignFormat format) {
  switch (format) {
    case ForeignFormat::kQcow2: return "a qcow2 disk image";
    case ForeignFormat::kVmdk: return "a VMDK disk image";
    case ForeignFormat::kVdi: return "a VDI disk image";
    case ForeignFormat::kVhdx: return "a VHDX disk image";
    case ForeignFormat::k86f: return "an 86F floppy image";
    case ForeignFormat::kImageDisk: return "an ImageDisk floppy image";
    case ForeignFormat::kTeledisk: return "a Teledisk floppy image";
    case ForeignFormat::kNtfs: return "an NTFS volume image";
    case ForeignFormat::kExfat: return "an exFAT volume image";
    case ForeignFormat::kCd: return "a CD image";
    case ForeignFormat::kNone: break;
  }
  return "an image of another format";
}

// A format that a converter turns into a raw image.
RefusalWords Convertible(const std::string& what, const std::string& name) {
  return Words(what, "convert it to a raw image first: qemu-img convert -O raw " +
                         CommandWord(name) + " " + CommandWord(SiblingImageName(name, "-raw")));
}

RefusalWords Vhd(VhdKind kind, const std::string& name) {
  switch (kind) {
    case VhdKind::kDynamic:
      return Convertible("a dynamic VHD image", name);
    case VhdKind::kDifferencing:
      return Words("a differencing VHD image",
                   "merge " + CommandWord(name) + " into its parent image first, then convert "
                   "that to a raw image with qemu-img convert -O raw");
    default:
      return Convertible("a VHD image of an unknown disk type", name);
  }
}

RefusalWords Damaged(const std::string& problem, bool in_partition, const std::string& name) {
  std::string where = in_partition ? "a hard disk image whose FAT partition has a damaged "
                                     "boot sector ("
                                   : "a disk image with a damaged boot sector (";
  return Words(where + problem + ")",
               "check it with fsck.fat, or make a fresh floppy image: " + FloppyBeside(name));
}

}  // namespace

RefusalWords WordRefusal(const Refusal& refusal, const std::string& name) {
  switch (refusal.kind) {
    case RefusalKind::kUnreadable:
      return Words("a file whose first sectors cannot be read",
                   "check that the file and its disk are readable");
    case RefusalKind::kConvertible:
      return Convertible(FormatName(refusal.format), name);
    case RefusalKind::kFloppyRecord:
      // Flux or track records, which only the program that made them can
      // turn into sectors.
      return Words(FormatName(refusal.format),
                   "save it as a raw sector image first, or make a fresh floppy image: " +
                       FloppyBeside(name));
    case RefusalKind::kNotFat:
      return Words(FormatName(refusal.format),
                   "use a FAT floppy or hard disk image, such as a fresh one: " +
                       FloppyBeside(name));
    case RefusalKind::kVhd:
      return Vhd(refusal.vhd, name);
    case RefusalKind::kGpt:
      return Words("a GPT disk image",
                   "give it an MBR partition table with a FAT partition, or use a floppy image: " +
                       FloppyBeside(name));
    case RefusalKind::kNoFatPartition:
      return Words("a hard disk image with no primary FAT partition",
                   "give it a primary FAT partition, or use a floppy image: " +
                       FloppyBeside(name));
    case RefusalKind::kDamaged:
      return Damaged(refusal.problem, refusal.in_partition, name);
    case RefusalKind::kVolumeOverflows:
      return Damaged("a volume of " + textio::Decimal(refusal.volume_bytes) +
                         " bytes in a partition of " + textio::Decimal(refusal.partition_bytes) +
                         " bytes",
                     true, name);
    case RefusalKind::kTruncated:
      return Words("a truncated disk image (its FAT volume needs " +
                       textio::Decimal(refusal.needed_bytes) + " bytes, the image has " +
                       textio::Decimal(refusal.size) + ")",
                   "copy the whole image again, or make a fresh floppy image: " +
                       FloppyBeside(name));
    case RefusalKind::kAmbiguousFloppy:
      return Words("a floppy image without a BPB whose size and media byte fit several formats",
                   "copy its files to a fresh floppy image: " + FloppyBeside(name));
    case RefusalKind::kBlank:
      return Words("a disk image with a blank first sector",
                   "make a fresh floppy image: " + FloppyBeside(name));
    case RefusalKind::kUnknown:
      return Words("a disk image whose first sector is neither a FAT boot sector nor a partition "
                   "table",
                   "use a raw floppy or hard disk image, such as a fresh one: " +
                       FloppyBeside(name));
    case RefusalKind::kNotAnImage:
    case RefusalKind::kNone:
      break;
  }
  return {};
}

std::string FreshImageFor(const Refusal& refusal, const std::string& name) {
  if (refusal.kind != RefusalKind::kNotAnImage || !fatfs::PlausiblyAnImage(refusal.size, name))
    return "";
  // Only a file that holds nothing at all may be made afresh in its place.
  return refusal.size == 0 ? name : SiblingImageName(name, "-floppy");
}

std::string NotAnImageAdvice(char letter, const std::string& name, const std::string& fresh_image) {
  return std::string("make a fresh floppy image for drive ") + letter +
         (fresh_image == name ? " in its place: " : " beside it: ") + MakeFloppy(fresh_image);
}

std::string SiblingImageName(const std::string& name, const std::string& suffix) {
  std::string::size_type base = name.find_last_of("/\\:");
  base = base == std::string::npos ? 0 : base + 1;
  std::string::size_type dot = name.rfind('.');
  std::string stem = dot != std::string::npos && dot > base ? name.substr(0, dot) : name;
  std::string sibling = stem + ".img";
  return sibling == name ? stem + suffix + ".img" : sibling;
}

}  // namespace host
