#ifndef STARTWRIGHT_MSDOS_REAL_MODE_MEMORY_H_
#define STARTWRIGHT_MSDOS_REAL_MODE_MEMORY_H_

#include <cstdint>

#include "msdos/far_address.h"

namespace msdos {

// The memory beyond the program's segment, reached the only way 16-bit
// code without far pointers can: FS or GS loaded with a segment, and an
// offset in a 32-bit register that the caller keeps at most FFFFh. The
// compiler knows nothing of FS and GS, so every access is a volatile asm,
// kept in order with the loads of the segment registers. A block move
// lends ES to the far side and gives it back as DS, which the compiler
// takes ES to be. For FarWordStore; the DOS build only.
struct RealModeMemory {
  void UseFs(std::uint16_t segment) { asm volatile("movw %0, %%fs" : : "r"(segment)); }
  void UseGs(std::uint16_t segment) { asm volatile("movw %0, %%gs" : : "r"(segment)); }

  std::uint8_t FsByte(std::uint32_t offset) {
    std::uint8_t value;
    asm volatile("movb %%fs:(%1), %0" : "=q"(value) : "r"(offset));
    return value;
  }
  void SetFsByte(std::uint32_t offset, std::uint8_t value) {
    asm volatile("movb %1, %%fs:(%0)" : : "r"(offset), "q"(value) : "memory");
  }
  std::uint16_t FsWord(std::uint32_t offset) {
    std::uint16_t value;
    asm volatile("movw %%fs:(%1), %0" : "=r"(value) : "r"(offset));
    return value;
  }
  void SetFsWord(std::uint32_t offset, std::uint16_t value) {
    asm volatile("movw %1, %%fs:(%0)" : : "r"(offset), "r"(value) : "memory");
  }
  std::uint8_t GsByte(std::uint32_t offset) {
    std::uint8_t value;
    asm volatile("movb %%gs:(%1), %0" : "=q"(value) : "r"(offset));
    return value;
  }
  std::uint16_t GsWord(std::uint32_t offset) {
    std::uint16_t value;
    asm volatile("movw %%gs:(%1), %0" : "=r"(value) : "r"(offset));
    return value;
  }
  void SetGsWord(std::uint32_t offset, std::uint16_t value) {
    asm volatile("movw %1, %%gs:(%0)" : : "r"(offset), "r"(value) : "memory");
  }

  bool GsHolds(std::uint32_t offset, const unsigned char* text, std::uint16_t count) {
    auto near = reinterpret_cast<std::uintptr_t>(text);
    std::uint32_t left = count;
    bool same;
    asm volatile("repe cmpsb %%es:(%%edi), %%gs:(%%esi)"
                 : "+S"(offset), "+D"(near), "+c"(left), "=@ccz"(same)
                 :
                 : "memory");
    return same;
  }

  // Whole double words first: a block of the lists is cleared at every
  // list, and a REP STOSD stores four bytes a step.
  void Clear(FarPiece piece) {
    std::uint32_t to = piece.start.offset;
    std::uint32_t words = piece.bytes / 4u;
    std::uint32_t bytes = piece.bytes % 4u;
    asm volatile(
        "pushw %%es\n\t"
        "movw %w3, %%es\n\t"
        "rep stosl\n\t"
        "movl %2, %%ecx\n\t"
        "rep stosb\n\t"
        "popw %%es"
        : "+D"(to), "+c"(words), "+r"(bytes)
        : "r"(piece.start.segment), "a"(0)
        : "memory");
  }

  void Copy(FarPiece to, const char* from) {
    std::uint32_t at = to.start.offset;
    std::uint32_t count = to.bytes;
    auto near = reinterpret_cast<std::uintptr_t>(from);
    asm volatile(
        "pushw %%es\n\t"
        "movw %w3, %%es\n\t"
        "rep movsb\n\t"
        "popw %%es"
        : "+D"(at), "+S"(near), "+c"(count)
        : "r"(to.start.segment)
        : "memory");
  }
};

}  // namespace msdos

#endif  // STARTWRIGHT_MSDOS_REAL_MODE_MEMORY_H_
