#include "msdos/runtime/exit_to_dos.h"

#include "msdos/runtime/usage_report.h"

namespace msdos::runtime {

void ExitToDos(int status) {
#ifdef STARTWRIGHT_DOS_USAGE_REPORT
  ReportUsage();
#endif
  asm volatile("int $0x21" : : "a"(static_cast<unsigned short>(0x4c00 | (status & 0xff))));
  __builtin_unreachable();
}

}  // namespace msdos::runtime
