#ifndef STARTWRIGHT_TESTS_SUPPORT_WHOLE_LINES_H_
#define STARTWRIGHT_TESTS_SUPPORT_WHOLE_LINES_H_

#include <string_view>

// True when `text` is a run of complete lines, each ended by CR LF, with no
// other carriage return or line feed: what a boot-disk file must always hold.
inline bool OnlyWholeLines(std::string_view text) {
  while (!text.empty()) {
    std::size_t end = text.find("\r\n");
    if (end == std::string_view::npos) return false;
    std::string_view line = text.substr(0, end);
    if (line.find_first_of("\r\n") != std::string_view::npos) return false;
    text.remove_prefix(end + 2);
  }
  return true;
}

#endif  // STARTWRIGHT_TESTS_SUPPORT_WHOLE_LINES_H_
