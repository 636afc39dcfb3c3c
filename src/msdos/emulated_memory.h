#ifndef STARTWRIGHT_MSDOS_EMULATED_MEMORY_H_
#define STARTWRIGHT_MSDOS_EMULATED_MEMORY_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "msdos/far_address.h"

namespace msdos {

// A real-mode megabyte for the host tests of FarWordStore: the accesses of
// RealModeMemory, with the checks a real processor makes. An offset past
// FFFFh, which faults there, fails the test, as does an access outside the
// memory the test hands over (`Allow`) or past the megabyte.
class EmulatedMemory {
 public:
  EmulatedMemory() : bytes_(std::size_t{1} << 20, 0xcc) {}

  // Only [first, first + count) of the linear addresses may be touched.
  void Allow(std::uint32_t first, std::uint32_t count) {
    allowed_first_ = first;
    allowed_end_ = first + count;
  }
  int faults() const { return faults_; }

  void UseFs(std::uint16_t segment) { fs_ = segment; }
  void UseGs(std::uint16_t segment) { gs_ = segment; }
  std::uint8_t FsByte(std::uint32_t offset) { return *At(fs_, offset, 1); }
  void SetFsByte(std::uint32_t offset, std::uint8_t value) { *At(fs_, offset, 1) = value; }
  std::uint16_t FsWord(std::uint32_t offset) { return Word(At(fs_, offset, 2)); }
  void SetFsWord(std::uint32_t offset, std::uint16_t value) { SetWord(At(fs_, offset, 2), value); }
  std::uint8_t GsByte(std::uint32_t offset) { return *At(gs_, offset, 1); }
  std::uint16_t GsWord(std::uint32_t offset) { return Word(At(gs_, offset, 2)); }
  void SetGsWord(std::uint32_t offset, std::uint16_t value) { SetWord(At(gs_, offset, 2), value); }
  bool GsHolds(std::uint32_t offset, const unsigned char* text, std::uint16_t count) {
    EXPECT_GT(count, 0) << "a compare of no bytes leaves the flags as they were";
    return std::memcmp(At(gs_, offset, count), text, count) == 0;
  }
  void Clear(FarPiece piece) {
    if (piece.bytes > 0) std::memset(At(piece.start.segment, piece.start.offset, piece.bytes), 0, piece.bytes);
  }
  void Copy(FarPiece to, const char* from) {
    if (to.bytes > 0) std::memcpy(At(to.start.segment, to.start.offset, to.bytes), from, to.bytes);
  }

 private:
  static std::uint16_t Word(const unsigned char* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
  }
  static void SetWord(unsigned char* at, std::uint16_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
  }

  unsigned char* At(std::uint16_t segment, std::uint32_t offset, std::uint32_t count) {
    std::uint32_t linear = LinearOf({segment, 0}) + offset;
    if (offset + count - 1 > kLargestOffset) {
      ADD_FAILURE() << "offset " << std::hex << offset << " of " << count << " bytes past FFFFh";
    } else if (linear < allowed_first_ || linear + count > allowed_end_) {
      ADD_FAILURE() << "linear address " << std::hex << linear << " outside the memory held";
    } else {
      return &bytes_[linear];
    }
    ++faults_;
    static unsigned char scratch[1 << 17];
    return scratch;
  }

  std::vector<unsigned char> bytes_;
  std::uint32_t allowed_first_ = 0;
  std::uint32_t allowed_end_ = 0;
  std::uint16_t fs_ = 0;
  std::uint16_t gs_ = 0;
  int faults_ = 0;
};

}  // namespace msdos

#endif  // STARTWRIGHT_MSDOS_EMULATED_MEMORY_H_
