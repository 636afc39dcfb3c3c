#ifndef STARTWRIGHT_MSDOS_RUNTIME_MEMORY_LAYOUT_H_
#define STARTWRIGHT_MSDOS_RUNTIME_MEMORY_LAYOUT_H_

// The program's data segment (DS, ES and SS; the code has a segment of its
// own), from the bottom: the constant and initialised data loaded from the
// file, the cleared data, the heap, and the stack at the top. The stack
// keeps below 64 KB, as 32-bit addressing past the segment's end would fault.
#define STARTWRIGHT_DOS_STACK_TOP 0xfff0
#define STARTWRIGHT_DOS_STACK_TOP_TEXT "0xfff0"

namespace msdos::runtime {

// Bytes kept for the stack below its top; the heap ends there.
inline constexpr unsigned kStackBytes = 6 * 1024;
inline constexpr unsigned kStackTop = STARTWRIGHT_DOS_STACK_TOP;

}  // namespace msdos::runtime

#endif  // STARTWRIGHT_MSDOS_RUNTIME_MEMORY_LAYOUT_H_
