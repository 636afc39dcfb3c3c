#include "host/owner_mark.h"

#include <charconv>

namespace host {

namespace {

// A value fit for one line of the record: no line breaks, no control bytes.
std::string OneLine(std::string value) {
  for (char& c : value) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return value;
}

}  // namespace

std::string RecordedHost(std::string_view host) {
  return OneLine(std::string(host.substr(0, kLongestRecordedHost)));
}

std::string FormatMark(const ProcessMark& mark) {
  std::string lines = "platform " + OneLine(mark.platform) + "\n";
  lines += "host " + RecordedHost(mark.host) + "\n";
  if (!mark.boot.empty()) lines += "boot " + OneLine(mark.boot) + "\n";
  lines += "pid " + std::to_string(mark.pid) + "\n";
  lines += "start " + OneLine(mark.start) + "\n";
  return lines;
}

std::optional<ProcessMark> ParseMark(std::string_view lines) {
  ProcessMark mark;
  bool pid_seen = false;
  while (!lines.empty()) {
    std::size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    std::string_view key = line.substr(0, space);
    std::string value(line.substr(space + 1));
    if (key == "platform") {
      mark.platform = value;
    } else if (key == "host") {
      mark.host = value;
    } else if (key == "boot") {
      mark.boot = value;
    } else if (key == "start") {
      mark.start = value;
    } else if (key == "pid") {
      auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), mark.pid);
      pid_seen = error == std::errc() && rest == value.data() + value.size();
      if (!pid_seen) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (mark.platform.empty() || mark.host.empty() || !pid_seen) return std::nullopt;
  return mark;
}

dosfs::OwnerState JudgeMark(const ProcessMark& mine, const ProcessMark& theirs,
                            HostSystem& system) {
  if (theirs.platform != mine.platform || RecordedHost(theirs.host) != RecordedHost(mine.host)) {
    return dosfs::OwnerState::kForeign;
  }
  if (!mine.boot.empty() && theirs.boot != mine.boot) return dosfs::OwnerState::kGone;
  return system.StillRuns(theirs) ? dosfs::OwnerState::kRunning : dosfs::OwnerState::kGone;
}

}  // namespace host
