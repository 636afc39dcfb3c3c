#ifndef STARTWRIGHT_MSDOS_TIMER_TICKS_H_
#define STARTWRIGHT_MSDOS_TIMER_TICKS_H_

namespace msdos {

// Waits until at least one whole tick of the BIOS timer (some 55 ms) has
// passed.
void WaitOneTick();

}  // namespace msdos

#endif  // STARTWRIGHT_MSDOS_TIMER_TICKS_H_
