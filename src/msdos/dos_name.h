#ifndef STARTWRIGHT_MSDOS_DOS_NAME_H_
#define STARTWRIGHT_MSDOS_DOS_NAME_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "msdos/int21.h"

namespace msdos {

// A path as DOS takes it: at most 127 bytes and a NUL. A longer path, or
// one holding a NUL, names nothing.
class DosName {
 public:
  explicit DosName(std::string_view path)
      : valid_(path.size() < sizeof text_ && path.find('\0') == std::string_view::npos) {
    std::size_t length = valid_ ? path.size() : 0;
    std::memcpy(text_, path.data(), length);
    text_[length] = '\0';
  }
  bool valid() const { return valid_; }
  std::uint16_t offset() const { return OffsetOf(text_); }

 private:
  bool valid_;
  char text_[128];
};

}  // namespace msdos

#endif  // STARTWRIGHT_MSDOS_DOS_NAME_H_
