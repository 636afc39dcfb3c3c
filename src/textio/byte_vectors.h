#ifndef STARTWRIGHT_TEXTIO_BYTE_VECTORS_H_
#define STARTWRIGHT_TEXTIO_BYTE_VECTORS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Sixteen bytes at a time, where the target has vector registers for them
// (SSE2 on every x86-64). Elsewhere, DOS among them, STARTWRIGHT_BYTE_VECTORS
// is 0 and the callers keep to their loops over machine words, since
// emulated vectors would only make the program larger.
#if defined(__SSE2__) || defined(__ARM_NEON)
#define STARTWRIGHT_BYTE_VECTORS 1
#else
#define STARTWRIGHT_BYTE_VECTORS 0
#endif

namespace textio {

#if STARTWRIGHT_BYTE_VECTORS
// A comparison gives each byte all ones where it holds, zero where not.
typedef unsigned char Bytes16 __attribute__((vector_size(16)));

inline Bytes16 Load16(const void* at) {
  Bytes16 bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

inline void Store16(void* at, Bytes16 bytes) { std::memcpy(at, &bytes, sizeof bytes); }

inline Bytes16 Splat16(unsigned char byte) {
  Bytes16 bytes;
  for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = byte;  // one broadcast, compiled
  return bytes;
}

// A mask's two halves, from its first byte up: one eight-byte number each.
struct MaskHalves {
  std::uint64_t low;
  std::uint64_t high;
};

inline MaskHalves HalvesOf(Bytes16 mask) {
  MaskHalves halves;
  std::memcpy(&halves, &mask, sizeof halves);
  return halves;
}

inline bool AnyOf(Bytes16 mask) {
  const MaskHalves halves = HalvesOf(mask);
  return (halves.low | halves.high) != 0;
}

// The place of the first byte that a mask (all ones or zero in each byte)
// holds, or 16 for none; counted in memory order on a little-endian host.
inline std::size_t FirstOf(Bytes16 mask) {
  static_assert(std::endian::native == std::endian::little, "byte vectors on little-endian hosts only");
  const MaskHalves halves = HalvesOf(mask);
  if (halves.low != 0) return static_cast<std::size_t>(std::countr_zero(halves.low)) / 8;
  if (halves.high != 0) return 8 + static_cast<std::size_t>(std::countr_zero(halves.high)) / 8;
  return 16;
}
#endif

}  // namespace textio

#endif  // STARTWRIGHT_TEXTIO_BYTE_VECTORS_H_
