#include "msdos/runtime/usage_report.h"

#include <cstdint>

#include "msdos/runtime/heap.h"
#include "msdos/runtime/memory_layout.h"

namespace msdos::runtime {

namespace {

constexpr unsigned char kUntouched = 0xa5;
constexpr unsigned kMargin = 64;  // below the stack pointer of MarkStack itself

char* StackBottom() { return reinterpret_cast<char*>(kStackTop - kStackBytes); }

char* AppendNumber(char* out, std::size_t value) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

char* AppendText(char* out, const char* text) {
  while (*text != '\0') *out++ = *text++;
  return out;
}

}  // namespace

void MarkStack() {
  std::uintptr_t stack_pointer;
  asm volatile("movl %%esp, %0" : "=r"(stack_pointer));
  char* end = reinterpret_cast<char*>(stack_pointer - kMargin);
  for (char* at = StackBottom(); at < end; ++at) *at = static_cast<char>(kUntouched);
}

void ReportUsage() {
  const char* at = StackBottom();
  while (static_cast<unsigned char>(*at) == kUntouched) ++at;
  char line[96];
  char* out = AppendText(line, "[usage] heap ");
  out = AppendNumber(out, HeapPeak());
  out = AppendText(out, " of ");
  out = AppendNumber(out, HeapSize());
  out = AppendText(out, " bytes, stack ");
  out = AppendNumber(out, kStackTop - reinterpret_cast<std::uintptr_t>(at));
  out = AppendText(out, " of ");
  out = AppendNumber(out, kStackBytes);
  out = AppendText(out, " bytes\r\n");
  unsigned short ax = 0x4000, bx = 1, cx = static_cast<unsigned short>(out - line);
  asm volatile("int $0x21"
               : "+a"(ax), "+b"(bx), "+c"(cx)
               : "d"(static_cast<unsigned short>(reinterpret_cast<std::uintptr_t>(line)))
               : "memory", "cc");
}

}  // namespace msdos::runtime
