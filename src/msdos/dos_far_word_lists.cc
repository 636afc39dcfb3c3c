/*
 * Tries once to take memory from DOS, before the first list, and never again if refused.
 */
#include "msdos/dos_far_word_lists.h"

#include "msdos/conventional_memory.h"

namespace msdos {

DosFarWordLists::List DosFarWordLists::Begin() {
  if (!memory_taken_) {
    // A second Hold would mark chunks still in use as free.
    memory_taken_ = true;
    MemoryBlock block = TakeFreeMemory();
    Hold(block.segment, block.paragraphs);
  }
  return FarWordStore::Begin();
}

}  // namespace msdos
