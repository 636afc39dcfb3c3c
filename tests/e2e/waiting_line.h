#ifndef STARTWRIGHT_TESTS_E2E_WAITING_LINE_H_
#define STARTWRIGHT_TESTS_E2E_WAITING_LINE_H_

#include <cctype>
#include <string>
#include <string_view>

// Whether `err` is the one line that tells of a wait for another startwright
// to finish with drive A at `folder` (as the program shows it): "startwright:
// waiting for another startwright (process N) to finish with drive A:
// (FOLDER)", without "(process N) " where the run could not tell which.
inline bool SaysWaitingForAnotherRun(std::string_view err, const std::string& folder) {
  const std::string_view start = "startwright: waiting for another startwright ";
  const std::string end = "to finish with drive A: (" + folder + ")\n";
  if (!err.starts_with(start) || !err.ends_with(end)) return false;
  std::string_view who = err.substr(start.size(), err.size() - start.size() - end.size());
  if (who.empty()) return true;
  const std::string_view open = "(process ", close = ") ";
  if (!who.starts_with(open) || !who.ends_with(close)) return false;
  who = who.substr(open.size(), who.size() - open.size() - close.size());
  if (who.empty()) return false;
  for (char c : who) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

#endif  // STARTWRIGHT_TESTS_E2E_WAITING_LINE_H_
