#include "msdos/int21.h"

namespace msdos {

bool CallDos(Registers& registers) {
  bool failed;
  asm volatile("int $0x21"
               : "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx), "+d"(registers.dx),
                 "+D"(registers.di), "=@ccc"(failed)
               :
               : "memory", "si");
  return !failed;
}

}  // namespace msdos
