#ifndef STARTWRIGHT_DOSFS_EXPLAINER_H_
#define STARTWRIGHT_DOSFS_EXPLAINER_H_

#include <string_view>

#include "dosfs/failure.h"

namespace dosfs {

// Where the program tells the user more than its console reports say, where
// the platform has a place for it (a host's standard error). Each call does
// nothing where it has none.
class Explainer {
 public:
  virtual ~Explainer() = default;

  // Tells why `failure` happened; the console report has been made already.
  virtual void Explain(const Failure& failure) { static_cast<void>(failure); }

  // Tells one line of the program's own.
  virtual void Tell(std::string_view line) { static_cast<void>(line); }

  // Tells that the old file of `destination` stays at `aside`, why (the
  // refusal of the step that was to put it back), and that the next run
  // puts it back.
  virtual void TellStaysAside(std::string_view destination, std::string_view aside,
                              const Reason& reason) {
    static_cast<void>(destination);
    static_cast<void>(aside);
    static_cast<void>(reason);
  }
};

}  // namespace dosfs

#endif  // STARTWRIGHT_DOSFS_EXPLAINER_H_
