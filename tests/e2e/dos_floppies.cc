#include "dos_floppies.h"

#include <cctype>

#include "scoped_temp_dir.h"

Floppy ReadFloppyFolder(const std::filesystem::path& folder) {
  Floppy floppy;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string contents = entry.is_directory() ? "<folder>" : ReadWholeFile(entry.path());
    auto [at, fresh] = floppy.emplace(name, contents);
    if (!fresh) at->second = "<two files of this name>";
  }
  return floppy;
}

std::vector<std::string> NamesOn(const Floppy& floppy) {
  std::vector<std::string> names;
  for (const auto& entry : floppy) names.push_back(entry.first);
  return names;
}
