#include "fatfs/refusals.h"

#include <utility>

#include "fatfs/floppy_formats.h"
#include "textio/number_text.h"

namespace fatfs {
namespace {

Recognition Refusal(std::string what, std::string advice) {
  Recognition refusal;
  refusal.what = std::move(what);
  refusal.advice = std::move(advice);
  return refusal;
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

}  // namespace

std::string SiblingImageName(const std::string& name, const std::string& suffix) {
  std::string::size_type base = name.find_last_of("/\\:");
  base = base == std::string::npos ? 0 : base + 1;
  std::string::size_type dot = name.rfind('.');
  std::string stem = dot != std::string::npos && dot > base ? name.substr(0, dot) : name;
  std::string sibling = stem + ".img";
  return sibling == name ? stem + suffix + ".img" : sibling;
}

Recognition RefuseConvertible(const std::string& what, const std::string& name) {
  return Refusal(what, "convert it to a raw image first: qemu-img convert -O raw " +
                           CommandWord(name) + " " +
                           CommandWord(SiblingImageName(name, "-raw")));
}

Recognition RefuseFloppyRecord(const std::string& what, const std::string& name) {
  return Refusal(what, "save it as a raw sector image first, or make a fresh floppy image: " +
                           FloppyBeside(name));
}

Recognition RefuseDifferencingVhd(const std::string& name) {
  return Refusal("a differencing VHD image",
                 "merge " + CommandWord(name) + " into its parent image first, then convert "
                 "that to a raw image with qemu-img convert -O raw");
}

Recognition RefuseGpt(const std::string& name) {
  return Refusal("a GPT disk image",
                 "give it an MBR partition table with a FAT partition, or use a floppy image: " +
                     FloppyBeside(name));
}

Recognition RefuseNoFatPartition(const std::string& name) {
  return Refusal("a hard disk image with no primary FAT partition",
                 "give it a primary FAT partition, or use a floppy image: " + FloppyBeside(name));
}

Recognition RefuseDamaged(const std::string& problem, bool in_partition, const std::string& name) {
  std::string where = in_partition ? "a hard disk image whose FAT partition has a damaged "
                                     "boot sector ("
                                   : "a disk image with a damaged boot sector (";
  return Refusal(where + problem + ")",
                 "check it with fsck.fat, or make a fresh floppy image: " + FloppyBeside(name));
}

Recognition RefuseTruncated(std::uint64_t needed, std::uint64_t size, const std::string& name) {
  return Refusal("a truncated disk image (its FAT volume needs " + textio::Decimal(needed) +
                     " bytes, the image has " + textio::Decimal(size) + ")",
                 "copy the whole image again, or make a fresh floppy image: " +
                     FloppyBeside(name));
}

Recognition RefuseAmbiguousFloppy(const std::string& name) {
  return Refusal("a floppy image without a BPB whose size and media byte fit several formats",
                 "copy its files to a fresh floppy image: " + FloppyBeside(name));
}

Recognition RefuseNotAnImage(std::uint64_t size, const std::string& name) {
  Recognition refusal;
  refusal.not_an_image = true;
  if (PlausiblyAnImage(size, name)) {
    refusal.fresh_image = size == 0 ? name : SiblingImageName(name, "-floppy");
  }
  return refusal;
}

bool PlausiblyAnImage(std::uint64_t size, const std::string& name) {
  for (const FloppyFormat& format : StandardFloppyFormats()) {
    if (size == format.image_bytes()) return true;
  }
  for (std::uint64_t heads : {16, 255}) {
    const std::uint64_t cylinder = heads * 63 * 512;
    if (size != 0 && size % cylinder == 0) return true;
  }
  const std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos || name.find_first_of("/\\:", dot) != std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const char* known : {"img", "ima", "flp", "dsk", "vhd"}) {
    if (extension == known) return true;
  }
  return false;
}

std::string NotAnImageAdvice(char letter, const std::string& name, const std::string& fresh_image) {
  return std::string("make a fresh floppy image for drive ") + letter +
         (fresh_image == name ? " in its place: " : " beside it: ") + MakeFloppy(fresh_image);
}

Recognition RefuseBlank(const std::string& name) {
  return Refusal("a disk image with a blank first sector",
                 "make a fresh floppy image: " + FloppyBeside(name));
}

Recognition RefuseNotFat(const std::string& what, const std::string& name) {
  return Refusal(what, "use a FAT floppy or hard disk image, such as a fresh one: " +
                           FloppyBeside(name));
}

Recognition RefuseUnknown(bool has_signature, std::uint64_t size, const std::string& name) {
  if (!has_signature) return RefuseNotAnImage(size, name);
  return Refusal("a disk image whose first sector is neither a FAT boot sector nor a partition "
                 "table",
                 "use a raw floppy or hard disk image, such as a fresh one: " + FloppyBeside(name));
}

Recognition RefuseUnreadable() {
  return Refusal("a file whose first sectors cannot be read",
                 "check that the file and its disk are readable");
}

}  // namespace fatfs
