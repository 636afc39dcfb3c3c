#ifndef STARTWRIGHT_WINDOWS_WINDOWS_PROCESS_H_
#define STARTWRIGHT_WINDOWS_WINDOWS_PROCESS_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "host/host_system.h"

namespace windows {

// What tells one Windows process from every other that ran on the computer:
// its id, which Windows soon gives to another process once it has ended,
// and the time it was created, which the two do not share. A process's
// times are counted in 100-nanosecond ticks since 1601, written in decimal.
// Such a mark needs no boot: a process after a restart has a later time.

// This process: platform "windows", the computer's DNS host name in UTF-8
// (its NetBIOS name where it has none), the process id and its start.
host::ProcessMark ThisProcessMark();

// Whether the process that `mark` names, of this computer, still runs. A
// process is found by its id; it is the one named when it was created at
// `start`, and it runs until it has exited (whatever status it ended with).
// Where Windows refuses to let this process look at it (one of another
// user's), the list of all processes tells when it was created. Where
// nothing can tell, it is taken as running: a run that takes its owner for
// gone changes the owner's files, while one that waits can be ended.
bool ProcessStillRuns(const host::ProcessMark& mark);

// When each running process was created, by process id, as the system's
// list of all processes tells it; nothing when the list cannot be had.
std::optional<std::map<std::uint32_t, std::string>> ListedProcessStarts();

}  // namespace windows

#endif  // STARTWRIGHT_WINDOWS_WINDOWS_PROCESS_H_
