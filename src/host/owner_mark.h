#ifndef STARTWRIGHT_HOST_OWNER_MARK_H_
#define STARTWRIGHT_HOST_OWNER_MARK_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "dosfs/drive_coordination.h"
#include "host/host_system.h"

namespace host {

// A host name as a record holds it: no longer than kLongestRecordedHost, so
// that a slot fits its sector on every machine.
inline constexpr std::size_t kLongestRecordedHost = 64;
std::string RecordedHost(std::string_view host);

// A process's mark as the lines of a replacement record hold it:
// "platform linux", "host NAME", "boot ID", "pid N", "start T", each ended
// by a line feed.
std::string FormatMark(const ProcessMark& mark);
// The mark those lines name; nothing when they are not such lines.
std::optional<ProcessMark> ParseMark(std::string_view lines);

// What the process `theirs` is, seen from the process `mine`: only a
// process of the same platform and host can be told to have ended, and one
// of an earlier boot of the host has.
dosfs::OwnerState JudgeMark(const ProcessMark& mine, const ProcessMark& theirs,
                            HostSystem& system);

}  // namespace host

#endif  // STARTWRIGHT_HOST_OWNER_MARK_H_
