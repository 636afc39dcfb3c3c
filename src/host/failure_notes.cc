#include "host/failure_notes.h"

#include "dosfs/dos_path.h"

namespace host {

namespace {

const char* Verb(dosfs::Action failed) {
  switch (failed) {
    case dosfs::Action::kOpen: return "open";
    case dosfs::Action::kRead: return "read";
    case dosfs::Action::kWrite:
    case dosfs::Action::kReadBack: return "write";
    case dosfs::Action::kCreate:
    case dosfs::Action::kNotARecord: return "create";
    case dosfs::Action::kRemove: return "remove";
    case dosfs::Action::kAllocate:
    case dosfs::Action::kInUse:
    case dosfs::Action::kKeepRecord:
    case dosfs::Action::kTold: break;
  }
  return "use";
}

}  // namespace

void FailureNotes::Note(std::string_view dos_path, std::string host_path, std::string reason) {
  notes_[dosfs::UpperCaseName(dos_path)] = {std::move(host_path), std::move(reason)};
}

void FailureNotes::NoteSame(std::string_view dos_path, std::string_view other) {
  auto found = notes_.find(dosfs::UpperCaseName(other));
  if (found != notes_.end()) notes_[dosfs::UpperCaseName(dos_path)] = found->second;
}

std::string FailureNotes::ReasonFor(std::string_view dos_path) const {
  auto found = notes_.find(dosfs::UpperCaseName(dos_path));
  return found != notes_.end() ? found->second.reason : "failed";
}

std::string FailureNotes::HostPathFor(std::string_view dos_path) const {
  auto found = notes_.find(dosfs::UpperCaseName(dos_path));
  return found != notes_.end() ? found->second.host_path : "";
}

std::string FailureNotes::Explanation(dosfs::Action failed, std::string_view dos_path) const {
  const std::string path(dos_path);
  if (failed == dosfs::Action::kAllocate) return "startwright: not enough memory for " + path;
  auto found = notes_.find(dosfs::UpperCaseName(dos_path));
  const std::string host_path = found != notes_.end() ? found->second.host_path : "";
  const std::string reason = found != notes_.end() ? found->second.reason : "failed";
  const std::string shown = host_path.empty() ? path : path + " (" + host_path + ")";
  const std::string line = std::string("startwright: cannot ") + Verb(failed) + " " + shown + ": " + reason;
  // A file left behind is not a failure of the run: the next one removes it.
  return failed == dosfs::Action::kRemove ? line + "; the next run removes it" : line;
}

}  // namespace host
