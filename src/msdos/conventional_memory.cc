#include "msdos/conventional_memory.h"

#include "msdos/int21.h"

namespace msdos {

namespace {

constexpr std::uint16_t kSegmentParagraphs = 0x1000;  // 64 KB
constexpr std::uint16_t kNotEnoughMemory = 0x08;

// Function 4Ah takes the block's segment in ES, which the compiler takes
// to be DS: it is lent for the call only.
bool ResizeBlock(std::uint16_t segment, std::uint16_t paragraphs) {
  std::uint16_t ax = 0x4a00;
  bool failed;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w3, %%es\n\t"
      "int $0x21\n\t"
      "popw %%es"
      : "+a"(ax), "+b"(paragraphs), "=@ccc"(failed)
      : "r"(segment)
      : "memory", "cx", "dx");
  return !failed;
}

}  // namespace

MemoryBlock TakeFreeMemory() {
  // A .COM program's code segment is its program segment prefix, where its
  // block starts; the data segment (DS) follows the code.
  std::uint16_t program;
  std::uint16_t data;
  asm("movw %%cs, %0" : "=r"(program));
  asm("movw %%ds, %0" : "=r"(data));
  if (!ResizeBlock(program, static_cast<std::uint16_t>(data + kSegmentParagraphs - program))) return {};
  // Asking for all of memory fails and tells the largest block there is.
  Registers call;
  call.ax = 0x4800;
  call.bx = 0xffff;
  if (CallDos(call) || call.ax != kNotEnoughMemory || call.bx == 0) return {};
  std::uint16_t largest = call.bx;
  call = Registers{};
  call.ax = 0x4800;
  call.bx = largest;
  if (!CallDos(call)) return {};
  return {call.ax, largest};
}

}  // namespace msdos
