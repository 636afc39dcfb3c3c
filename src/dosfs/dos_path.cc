#include "dosfs/dos_path.h"

namespace dosfs {

namespace {

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

DosPath ParseDosPath(std::string_view path) {
  DosPath parsed;
  if (path.size() >= 2 && path[1] == ':') {
    char letter = FoldCase(path[0]);
    if (letter >= 'A' && letter <= 'Z') {
      parsed.drive = letter;
      path.remove_prefix(2);
    }
  }
  std::string name;
  for (char c : path) {
    if (IsSeparator(c)) {
      if (!name.empty()) parsed.names.push_back(std::move(name));
      name.clear();
    } else {
      name.push_back(c);
    }
  }
  if (!name.empty()) parsed.names.push_back(std::move(name));
  return parsed;
}

std::string UpperCaseName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = FoldCase(c);
  return upper;
}

bool SameDosName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

}  // namespace dosfs
