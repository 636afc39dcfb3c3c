#include "dos/runtime/program_end.h"

#include "dos/runtime/usage_report.h"

namespace dos_runtime {

void EndProgram(int status) {
#ifdef STARTWRIGHT_DOS_USAGE_REPORT
  ReportUsage();
#endif
  asm volatile("int $0x21" : : "a"(static_cast<unsigned short>(0x4c00 | (status & 0xff))));
  __builtin_unreachable();
}

}  // namespace dos_runtime
