#ifndef STARTWRIGHT_MSDOS_CONVENTIONAL_MEMORY_H_
#define STARTWRIGHT_MSDOS_CONVENTIONAL_MEMORY_H_

#include <cstdint>

namespace msdos {

// A block of conventional memory beyond the program's own.
struct MemoryBlock {
  std::uint16_t segment = 0;
  std::uint16_t paragraphs = 0;
};

// DOS gives a .COM program all of conventional memory. This shrinks the
// program's block to its code and its 64 KB data segment (function 4Ah)
// and allocates the largest block there is then (function 48h), which DOS
// frees when the program ends, however it ends. Returns a block of no
// paragraphs when DOS has none to give.
MemoryBlock TakeFreeMemory();

}  // namespace msdos

#endif  // STARTWRIGHT_MSDOS_CONVENTIONAL_MEMORY_H_
