#ifndef STARTWRIGHT_MSDOS_RUNTIME_HEAP_H_
#define STARTWRIGHT_MSDOS_RUNTIME_HEAP_H_

#include <cstddef>

namespace msdos::runtime {

// The memory between the program's data and its stack, handed out best
// fit. Returns nullptr when no free block is large enough.
void* Allocate(std::size_t size);
// Takes back a block from Allocate; nullptr is ignored.
void Release(void* block);

// Bytes in use now, and the most ever in use, headers included.
std::size_t HeapInUse();
std::size_t HeapPeak();
// Bytes the heap holds in all.
std::size_t HeapSize();

}  // namespace msdos::runtime

#endif  // STARTWRIGHT_MSDOS_RUNTIME_HEAP_H_
