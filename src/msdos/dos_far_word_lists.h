#ifndef STARTWRIGHT_MSDOS_DOS_FAR_WORD_LISTS_H_
#define STARTWRIGHT_MSDOS_DOS_FAR_WORD_LISTS_H_

#include "msdos/far_word_store.h"
#include "msdos/real_mode_memory.h"

namespace msdos {

// The DOS program's word lists in conventional memory beyond its 64 KB
// data segment, which it takes from DOS when the first list begins.
class DosFarWordLists : public FarWordStore<RealModeMemory> {
 public:
  List Begin() override;

 private:
  bool memory_taken_ = false;
};

}  // namespace msdos

#endif  // STARTWRIGHT_MSDOS_DOS_FAR_WORD_LISTS_H_
