#ifndef STARTWRIGHT_MSDOS_INT21_H_
#define STARTWRIGHT_MSDOS_INT21_H_

#include <cstdint>

namespace msdos {

// The registers of one DOS call (interrupt 21h). DS and ES always hold the
// program's one segment, so a pointer's offset is its address.
struct Registers {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  std::uint16_t di = 0;
};

// Calls DOS with the registers and leaves in them what DOS returned. Returns
// false when DOS reports a failure (carry set); ax then holds the error code.
bool CallDos(Registers& registers);

// The offset in the program's segment of an address in it.
inline std::uint16_t OffsetOf(const void* address) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(address));
}

// DOS error codes the program tells apart.
inline constexpr std::uint16_t kInvalidFunction = 0x01;

}  // namespace msdos

#endif  // STARTWRIGHT_MSDOS_INT21_H_
