#ifndef STARTWRIGHT_WINDOWS_HELD_FILE_RETRIES_H_
#define STARTWRIGHT_WINDOWS_HELD_FILE_RETRIES_H_

#include <functional>

namespace windows {

// Virus scanners and indexers open a file the moment it appears, often
// without letting it be deleted or renamed, and let go a moment later. A
// create, rename or removal they refuse is tried again, at most this many
// times, after a wait of this many milliseconds times the retry's number
// (25, 50, ... 250 ms: 1,375 ms in all).
inline constexpr int kHeldFileRetries = 10;
inline constexpr int kHeldFileWaitStep = 25;

// Whether Windows' `error` refuses a call because another program holds the
// file: a sharing or lock violation, or access denied where the file is not
// read-only (a file whose removal waits for its last handle to close).
bool RefusedWhileHeld(unsigned long error, bool read_only);

// Makes `attempt`, which returns 0 when the call went through and else
// Windows' error, and makes it again while `held` takes the error for a
// refusal that passes, after `wait` has waited the milliseconds it is
// given; until the retries are spent, or `wait` returns false (an interrupt
// ended it). Returns the last try's result.
unsigned long TryWhileHeld(const std::function<unsigned long()>& attempt,
                           const std::function<bool(unsigned long error)>& held,
                           const std::function<bool(int milliseconds)>& wait);

}  // namespace windows

#endif  // STARTWRIGHT_WINDOWS_HELD_FILE_RETRIES_H_
