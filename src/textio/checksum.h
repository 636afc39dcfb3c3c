#ifndef STARTWRIGHT_TEXTIO_CHECKSUM_H_
#define STARTWRIGHT_TEXTIO_CHECKSUM_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace textio {

// A 32-bit checksum of a run of bytes (FNV-1a), enough to tell a file that
// reads back different from what was written, or a slot torn by a crash.
class Checksum {
 public:
  void Add(std::string_view bytes) {
    for (unsigned char byte : bytes) value_ = (value_ ^ byte) * 16777619u;
  }
  std::uint32_t value() const { return value_; }

 private:
  std::uint32_t value_ = 2166136261u;
};

}  // namespace textio

#endif  // STARTWRIGHT_TEXTIO_CHECKSUM_H_
