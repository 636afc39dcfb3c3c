// The first code DOS runs: checks that the processor and the memory can
// hold the program, sets up the stack, clears the uninitialised data, runs
// the static constructors and main, and ends with main's status.
#include "msdos/runtime/exit_to_dos.h"
#include "msdos/runtime/memory_layout.h"
#include "msdos/runtime/usage_report.h"

extern "C" {
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
int main();

// Called from _start with the stack in place.
[[noreturn]] void StartwrightRun() {
#ifdef STARTWRIGHT_DOS_USAGE_REPORT
  msdos::runtime::MarkStack();
#endif
  for (void (**constructor)() = __init_array_start; constructor != __init_array_end; ++constructor) {
    (*constructor)();
  }
  msdos::runtime::ExitToDos(main());
}
}

// Plain 16-bit code up to the stack switch: on an 8086 or a 286 the 32-bit
// instructions the compiler emits would not run, so the check comes first
// (flag bits 12 to 15 are always set on an 8086 and always clear in real
// mode on a 286); the flags are put back after it.
// The word at offset 2 of the program segment prefix is the first segment
// past the memory DOS gave the program; the data segment needs 64 KB of it.
// The messages sit in the code, which DS still addresses when they are shown.
asm(R"(
  .section .startup,"ax"
  .code16
  .globl _start
_start:
  cld
  pushf
  pushf
  popw %ax
  movw %ax, %cx
  andw $0x0fff, %ax
  pushw %ax
  popf
  pushf
  popw %ax
  andw $0xf000, %ax
  cmpw $0xf000, %ax
  je 1f
  orw $0xf000, %cx
  pushw %cx
  popf
  pushf
  popw %ax
  testw $0xf000, %ax
  jz 1f
  popf
  movw %cs, %ax
  addw $__data_paragraphs, %ax
  movw 2, %bx
  subw %ax, %bx
  jb 2f
  cmpw $0x1000, %bx
  jb 2f
  cli
  movw %ax, %ss
  movl $)" STARTWRIGHT_DOS_STACK_TOP_TEXT R"(, %esp
  sti
  movw %ax, %ds
  movw %ax, %es
  movw $__bss_start, %di
  movw $__bss_end, %cx
  subw %di, %cx
  xorb %al, %al
  rep stosb
  calll StartwrightRun
1:
  movw $need_386, %dx
  jmp 3f
2:
  movw $need_memory, %dx
3:
  movb $0x09, %ah
  int $0x21
  movw $0x4cff, %ax
  int $0x21
need_386:
  .ascii "Startwright needs a 386 or later.\r\n$"
need_memory:
  .ascii "Startwright needs 64 KB of free memory beside its code.\r\n$"
  .code16gcc
  .text
)");
