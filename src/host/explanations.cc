#include "host/explanations.h"

#include <utility>

#include "dosfs/dos_path.h"

namespace host {

namespace {

const char* Verb(dosfs::Action failed) {
  switch (failed) {
    case dosfs::Action::kOpen: return "open";
    case dosfs::Action::kRead: return "read";
    case dosfs::Action::kWrite:
    case dosfs::Action::kReadBack: return "write";
    case dosfs::Action::kRecordFailed:
    case dosfs::Action::kNotARecord: return "create";
    case dosfs::Action::kRemove: return "remove";
    case dosfs::Action::kAllocate:
    case dosfs::Action::kInUse:
    case dosfs::Action::kKeepRecord:
    case dosfs::Action::kTold: break;
  }
  return "use";
}

const dosfs::Reason::Place* PlaceFor(const dosfs::Reason& reason, std::string_view dos_path) {
  const std::string wanted = dosfs::UpperCaseName(dos_path);
  for (const dosfs::Reason::Place& place : reason.places) {
    if (!place.path.empty() && dosfs::UpperCaseName(place.path) == wanted) return &place;
  }
  return nullptr;
}

}  // namespace

dosfs::Reason RefusalAt(std::string_view dos_path, std::string where, std::string why) {
  dosfs::Reason reason;
  reason.why = std::move(why);
  reason.places[0] = {std::string(dos_path), std::move(where)};
  return reason;
}

std::string_view WhereFor(const dosfs::Reason& reason, std::string_view dos_path) {
  const dosfs::Reason::Place* place = PlaceFor(reason, dos_path);
  return place != nullptr ? std::string_view(place->where) : std::string_view();
}

std::string ReasonFor(const dosfs::Reason& reason, std::string_view dos_path) {
  return PlaceFor(reason, dos_path) != nullptr ? reason.why : "failed";
}

std::string ExplanationOf(const dosfs::Failure& failure) {
  const std::string path(failure.path);
  if (failure.action == dosfs::Action::kAllocate) return "startwright: not enough memory for " + path;
  const std::string_view where = WhereFor(failure.reason, path);
  const std::string shown = where.empty() ? path : path + " (" + std::string(where) + ")";
  const std::string line = std::string("startwright: cannot ") + Verb(failure.action) + " " + shown +
                           ": " + ReasonFor(failure.reason, path);
  // A file left behind is not a failure of the run: the next one removes it.
  return failure.action == dosfs::Action::kRemove ? line + "; the next run removes it" : line;
}

}  // namespace host
