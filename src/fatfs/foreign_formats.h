#ifndef STARTWRIGHT_FATFS_FOREIGN_FORMATS_H_
#define STARTWRIGHT_FATFS_FOREIGN_FORMATS_H_

#include <cstdint>

#include "fatfs/block_file.h"
#include "fatfs/image_recognition.h"
#include "fatfs/vhd_footer.h"

namespace fatfs {

// Images of other formats, which hold their sectors in a structure of
// their own, told apart by their first bytes. `first` is the image's first
// 512 bytes (zeros past a shorter image's end). True, with the refusal in
// `refusal`, when the image is one of them.
bool RecognizeForeignFormat(const unsigned char* first, Refusal& refusal);

// A CD image keeps its first 32 KB for the system and names its format in
// the sector after them. Asked only of an image whose first sector is
// blank, to spare a read.
bool IsCdImage(BlockFile& file, std::uint64_t size);

// The refusal of a VHD image of any kind but fixed.
Refusal VhdRefusal(VhdKind kind);

}  // namespace fatfs

#endif  // STARTWRIGHT_FATFS_FOREIGN_FORMATS_H_
