#ifndef STARTWRIGHT_MSDOS_FAR_ADDRESS_H_
#define STARTWRIGHT_MSDOS_FAR_ADDRESS_H_

#include <cstdint>

namespace msdos {

// Real-mode addresses of the memory beyond the program's own segment. A
// segment names the paragraph (16 bytes) where it starts; an offset counts
// bytes from there and, in real mode, must stay at most FFFFh: an access
// past it faults on a real processor. An address with an offset below 16
// (normalised) reaches 65,520 bytes on from it with such offsets. Kept
// apart from the memory accesses, so that the host can test it.
struct FarAddress {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  bool operator==(const FarAddress&) const = default;
};

inline constexpr std::uint32_t kParagraphBytes = 16;
inline constexpr std::uint32_t kLargestOffset = 0xffff;
// The most bytes that one normalised address reaches.
inline constexpr std::uint32_t kLargestPiece = kLargestOffset + 1 - kParagraphBytes;

constexpr std::uint32_t LinearOf(FarAddress address) {
  return static_cast<std::uint32_t>(address.segment) * kParagraphBytes + address.offset;
}

constexpr FarAddress Normalised(std::uint32_t linear) {
  return {static_cast<std::uint16_t>(linear / kParagraphBytes),
          static_cast<std::uint16_t>(linear % kParagraphBytes)};
}

constexpr std::uint32_t ParagraphsFor(std::uint32_t bytes) {
  return bytes / kParagraphBytes + (bytes % kParagraphBytes != 0 ? 1 : 0);
}

// The first part of the `bytes` bytes at `linear` that one segment
// reaches, from its normalised address: all of them, or kLargestPiece.
struct FarPiece {
  FarAddress start;
  std::uint16_t bytes = 0;
};

constexpr FarPiece FirstPiece(std::uint32_t linear, std::uint32_t bytes) {
  return {Normalised(linear), static_cast<std::uint16_t>(bytes < kLargestPiece ? bytes : kLargestPiece)};
}

// Calls `piece(FarPiece)` for each part of the `bytes` bytes at `linear`,
// in order, so that a block of any size is reached with 16-bit offsets.
template <typename Piece>
constexpr void ForEachPiece(std::uint32_t linear, std::uint32_t bytes, Piece piece) {
  while (bytes > 0) {
    FarPiece part = FirstPiece(linear, bytes);
    piece(part);
    linear += part.bytes;
    bytes -= part.bytes;
  }
}

}  // namespace msdos

#endif  // STARTWRIGHT_MSDOS_FAR_ADDRESS_H_
