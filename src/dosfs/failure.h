#ifndef STARTWRIGHT_DOSFS_FAILURE_H_
#define STARTWRIGHT_DOSFS_FAILURE_H_

#include <string>
#include <string_view>

// Whether the platform gives reasons for the calls it refuses, for the
// explanations it tells the user: a host does, on standard error; the DOS
// program, which has no place for them, builds with
// STARTWRIGHT_REFUSAL_REASONS=0 and carries none.
#ifndef STARTWRIGHT_REFUSAL_REASONS
#define STARTWRIGHT_REFUSAL_REASONS 1
#endif

namespace dosfs {

// What the program was doing when it failed, for a host's explanation.
enum class Action {
  kOpen,
  kRead,
  kWrite,
  kAllocate,
  kRecordFailed,  // the replacement record cannot be made, read back or cleared
  kNotARecord,    // a file that is not a replacement record stands at the record's name
  kInUse,         // the record names a run of another machine or platform
  kReadBack,      // a file reads back different from what was written
  kRemove,        // a file the program meant to remove is left (not a report)
  kKeepRecord,    // the record stays for the next run: a step or its commit failed
  kTold,          // the program has told the user itself: nothing to add
};

// Why a file service refused, as the platform said when it refused: the
// reason, and where it looked for each DOS path the call was given (a
// rename has two). Empty, and nothing at all without reasons.
struct Reason {
#if STARTWRIGHT_REFUSAL_REASONS
  struct Place {
    std::string path;   // a DOS path the call was given
    std::string where;  // where the platform looked for it (a host path)
  };
  std::string why;
  Place places[2];
#endif
};

// A failure the program tells the user of: what failed, on which file (a
// view of the path the program used, told at once), and the platform's
// reason for the refusal behind it.
struct Failure {
  Action action = Action::kTold;
  std::string_view path;
  Reason reason;
};

}  // namespace dosfs

#endif  // STARTWRIGHT_DOSFS_FAILURE_H_
