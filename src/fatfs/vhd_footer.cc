#include "fatfs/vhd_footer.h"

#include <cstring>

#include "fatfs/byte_order.h"

namespace fatfs {

VhdKind ReadVhdFooter(const unsigned char* footer) {
  if (std::memcmp(footer, "conectix", 8) != 0) return VhdKind::kNone;
  switch (Be32(footer + 60)) {
    case 2: return VhdKind::kFixed;
    case 3: return VhdKind::kDynamic;
    case 4: return VhdKind::kDifferencing;
    default: return VhdKind::kOther;
  }
}

}  // namespace fatfs
