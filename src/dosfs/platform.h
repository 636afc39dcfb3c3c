#ifndef STARTWRIGHT_DOSFS_PLATFORM_H_
#define STARTWRIGHT_DOSFS_PLATFORM_H_

#include "dosfs/explainer.h"
#include "dosfs/far_word_lists.h"
#include "dosfs/sizes.h"

namespace dosfs {

// What the program needs of its platform beyond the file services: the
// sizes that matter for memory, memory beyond the program's own for word
// lists, and where explanations go. Fixed for the whole run.
struct Platform {
  Sizes sizes;
  // Word lists held beyond the program's own memory, where the platform
  // has such memory; nullptr where it has none.
  FarWordLists* far_word_lists;
  Explainer* explainer;  // never nullptr
};

}  // namespace dosfs

#endif  // STARTWRIGHT_DOSFS_PLATFORM_H_
