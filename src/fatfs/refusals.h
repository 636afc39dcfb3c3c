#ifndef STARTWRIGHT_FATFS_REFUSALS_H_
#define STARTWRIGHT_FATFS_REFUSALS_H_

#include <cstdint>
#include <string>

#include "fatfs/image_recognition.h"

namespace fatfs {

// What the user is told when an image cannot be a drive, in one place so
// that the phrases stay alike. `name` is the image as the user gave it.

// A format that a converter turns into a raw image.
Recognition RefuseConvertible(const std::string& what, const std::string& name);
// A floppy format of flux or track records that only the program that made
// it can turn into sectors.
Recognition RefuseFloppyRecord(const std::string& what, const std::string& name);
Recognition RefuseDifferencingVhd(const std::string& name);
Recognition RefuseGpt(const std::string& name);
Recognition RefuseNoFatPartition(const std::string& name);
Recognition RefuseDamaged(const std::string& problem, bool in_partition, const std::string& name);
Recognition RefuseTruncated(std::uint64_t needed, std::uint64_t size, const std::string& name);
Recognition RefuseAmbiguousFloppy(const std::string& name);
// A file of `size` bytes that holds nothing of a disk image: one too small
// for a boot sector, or whose bytes are of no kind of image.
Recognition RefuseNotAnImage(std::uint64_t size, const std::string& name);
Recognition RefuseBlank(const std::string& name);
Recognition RefuseNotFat(const std::string& what, const std::string& name);
// A first sector that is no image's; with a boot signature, of some disk
// image still, else not an image (RefuseNotAnImage).
Recognition RefuseUnknown(bool has_signature, std::uint64_t size, const std::string& name);
Recognition RefuseUnreadable();

// The image to write a conversion or a fresh floppy to, beside the user's:
// the name with ".img" for its extension, or with `suffix` before ".img"
// when that would be the name itself.
std::string SiblingImageName(const std::string& name, const std::string& suffix);

// Whether a file that holds no disk image was plausibly meant as one: it has
// the size of a standard floppy or of a hard disk of whole cylinders (63
// sectors of 16 or 255 heads), or the name of an image (.img, .ima, .flp,
// .dsk, .vhd, in any case).
bool PlausiblyAnImage(std::uint64_t size, const std::string& name);

// What to do where a file given for drive `letter` is not an image but
// one was meant: "make a fresh floppy image for drive C beside it: mformat
// ..." (or "in its place", where `fresh_image` is the file itself).
std::string NotAnImageAdvice(char letter, const std::string& name, const std::string& fresh_image);

}  // namespace fatfs

#endif  // STARTWRIGHT_FATFS_REFUSALS_H_
