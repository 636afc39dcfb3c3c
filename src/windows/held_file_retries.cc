#include "windows/held_file_retries.h"

#include <windows.h>

namespace windows {

bool RefusedWhileHeld(unsigned long error, bool read_only) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         (error == ERROR_ACCESS_DENIED && !read_only);
}

unsigned long TryWhileHeld(const std::function<unsigned long()>& attempt,
                           const std::function<bool(unsigned long error)>& held,
                           const std::function<bool(int milliseconds)>& wait) {
  unsigned long error = attempt();
  for (int retry = 1; retry <= kHeldFileRetries && error != 0 && held(error); ++retry) {
    if (!wait(kHeldFileWaitStep * retry)) break;
    error = attempt();
  }
  return error;
}

}  // namespace windows
