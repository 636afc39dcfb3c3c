#ifndef STARTWRIGHT_HOST_IMAGE_REFUSALS_H_
#define STARTWRIGHT_HOST_IMAGE_REFUSALS_H_

#include <string>

#include "fatfs/image_recognition.h"

namespace host {

// What the user is told when an image cannot be a drive, in one place so
// that the phrases stay alike: what the file is ("a qcow2 disk image") and
// what the user can do about it ("convert it to a raw image first:
// qemu-img convert -O raw ..."), each a phrase without a final full stop,
// for one line after the image's name.
struct RefusalWords {
  std::string what;
  std::string advice;
};

// The words for `refusal`; `name` is the image as the user gave it, which
// the advice's commands name. A file that is no image (kNotAnImage) is said
// with the drive it was given for (NotAnImageAdvice): both are then empty.
RefusalWords WordRefusal(const fatfs::Refusal& refusal, const std::string& name);

// For a file that is no image, where a disk image was plausibly meant: the
// image a fresh floppy would be made as (the file itself where it is
// empty, else a name beside it). Empty where none was meant, or where the
// file is some image.
std::string FreshImageFor(const fatfs::Refusal& refusal, const std::string& name);

// What to do where a file given for drive `letter` is not an image but
// one was meant: "make a fresh floppy image for drive C beside it: mformat
// ..." (or "in its place", where `fresh_image` is the file itself).
std::string NotAnImageAdvice(char letter, const std::string& name, const std::string& fresh_image);

// The image to write a conversion or a fresh floppy to, beside the user's:
// the name with ".img" for its extension, or with `suffix` before ".img"
// when that would be the name itself.
std::string SiblingImageName(const std::string& name, const std::string& suffix);

}  // namespace host

#endif  // STARTWRIGHT_HOST_IMAGE_REFUSALS_H_
