#ifndef STARTWRIGHT_FATFS_VHD_FOOTER_H_
#define STARTWRIGHT_FATFS_VHD_FOOTER_H_

#include <cstdint>

namespace fatfs {

// A VHD ends in a 512-byte footer. A fixed VHD is a raw image with that
// footer after it; the other kinds keep their sectors in blocks found
// through tables, and carry a copy of the footer at their start.
inline constexpr std::uint64_t kVhdFooterBytes = 512;

enum class VhdKind { kNone, kFixed, kDynamic, kDifferencing, kOther };

// What the 512 bytes `footer` say, kNone when they are no VHD footer.
VhdKind ReadVhdFooter(const unsigned char* footer);

}  // namespace fatfs

#endif  // STARTWRIGHT_FATFS_VHD_FOOTER_H_
