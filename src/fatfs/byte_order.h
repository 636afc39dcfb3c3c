#ifndef STARTWRIGHT_FATFS_BYTE_ORDER_H_
#define STARTWRIGHT_FATFS_BYTE_ORDER_H_

#include <cstdint>

namespace fatfs {

// On-disk numbers are read a byte at a time, so that the code depends on
// neither the host's byte order nor the alignment of a buffer.

inline std::uint16_t Le16(const unsigned char* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

inline std::uint32_t Le32(const unsigned char* at) {
  return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
         (std::uint32_t{at[3]} << 24);
}

inline std::uint32_t Be32(const unsigned char* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) |
         (std::uint32_t{at[2]} << 8) | std::uint32_t{at[3]};
}

}  // namespace fatfs

#endif  // STARTWRIGHT_FATFS_BYTE_ORDER_H_
