#include "msdos/timer_ticks.h"

#include <cstdint>

namespace msdos {

namespace {

// The BIOS's count of timer ticks since midnight, at 0040:006Ch. It is read
// there rather than through interrupt 1Ah, which would take the midnight
// flag that DOS needs to move its date on. FS is no segment the compiler
// uses; one 32-bit read cannot be torn by the timer interrupt.
std::uint32_t BiosTicks() {
  std::uint32_t ticks;
  asm volatile(
      "pushw %%fs\n\t"
      "movw $0x40, %%ax\n\t"
      "movw %%ax, %%fs\n\t"
      "movl %%fs:0x6c, %0\n\t"
      "popw %%fs"
      : "=&r"(ticks)
      :
      : "ax");
  return ticks;
}

}  // namespace

void WaitOneTick() {
  // The first change may come at once: after the second, a whole tick has
  // passed. Counting changes rather than comparing counts also holds at
  // midnight, when the count starts again from 0.
  std::uint32_t last = BiosTicks();
  for (int changes = 0; changes < 2;) {
    std::uint32_t now = BiosTicks();
    if (now != last) {
      ++changes;
      last = now;
    }
  }
}

}  // namespace msdos
