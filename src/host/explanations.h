#ifndef STARTWRIGHT_HOST_EXPLANATIONS_H_
#define STARTWRIGHT_HOST_EXPLANATIONS_H_

#include <string>
#include <string_view>

#include "dosfs/failure.h"

namespace host {

// A reason speaks of the paths its refused call was given (in any case).

// The reason of a call on `dos_path` refused for `why`, where the host
// looked at `where`.
dosfs::Reason RefusalAt(std::string_view dos_path, std::string where, std::string why);

// Where the host looked for `dos_path` when the call was refused; empty
// where the reason does not speak of it or it led to no host file.
std::string_view WhereFor(const dosfs::Reason& reason, std::string_view dos_path);

// Why the call was refused, where the reason speaks of `dos_path`; else
// "failed".
std::string ReasonFor(const dosfs::Reason& reason, std::string_view dos_path);

// "startwright: cannot open|read|write|create|remove|use PATH (HOST PATH):
// REASON", with "; the next run removes it" for a file left behind, or
// "startwright: not enough memory for PATH".
std::string ExplanationOf(const dosfs::Failure& failure);

}  // namespace host

#endif  // STARTWRIGHT_HOST_EXPLANATIONS_H_
