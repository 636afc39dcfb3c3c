#include "host/host_names.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "dosfs/dos_path.h"

namespace host {

namespace {

namespace fs = std::filesystem;

struct Entry {
  std::optional<std::string> name;
  std::vector<std::string> others;
};

// The entry of `folder` that the DOS name `name` stands for.
Entry FindEntry(const fs::path& folder, const std::string& name) {
  std::vector<std::string> matches;
  std::error_code error;
  fs::directory_iterator entry(folder, error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    std::string candidate = entry->path().filename().string();
    if (dosfs::SameDosName(candidate, name)) matches.push_back(std::move(candidate));
  }
  if (matches.empty()) return {};
  std::sort(matches.begin(), matches.end());
  auto exact = std::find(matches.begin(), matches.end(), name);
  auto chosen = exact != matches.end() ? exact : matches.begin();
  Entry found{*chosen, {}};
  matches.erase(chosen);
  found.others = std::move(matches);
  return found;
}

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

}  // namespace

HostName FindHostName(const DriveMap& drives, std::string_view dos_path) {
  using Status = HostName::Status;
  dosfs::DosPath parsed = dosfs::ParseDosPath(dos_path);
  HostName result;
  fs::path here;
  if (parsed.drive == 0) {
    here = drives.current_folder;
  } else {
    auto drive = drives.folders.find(parsed.drive);
    if (drive == drives.folders.end()) return result;
    here = drive->second;
  }
  if (parsed.names.empty()) return result;
  bool folder_missing = !IsFolder(here);
  for (std::size_t i = 0; i < parsed.names.size(); ++i) {
    const std::string& name = parsed.names[i];
    bool last = i + 1 == parsed.names.size();
    Entry found;
    if (!folder_missing) found = FindEntry(here, name);
    here /= found.name ? *found.name : name;
    if (last) {
      result.also_matching = std::move(found.others);
    } else if (!found.name || !IsFolder(here)) {
      folder_missing = true;
    }
    if (last && !folder_missing) result.status = found.name ? Status::kExists : Status::kAbsent;
  }
  if (folder_missing) result.status = Status::kNoFolder;
  result.path = here.string();
  return result;
}

}  // namespace host
