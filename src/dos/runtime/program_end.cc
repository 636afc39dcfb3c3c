#include "dos/runtime/program_end.h"

namespace dos_runtime {

void EndProgram(int status) {
  asm volatile("int $0x21" : : "a"(static_cast<unsigned short>(0x4c00 | (status & 0xff))));
  __builtin_unreachable();
}

}  // namespace dos_runtime
