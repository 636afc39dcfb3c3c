#include "host/host_names.h"

#include <algorithm>
#include <optional>

#include "dosfs/dos_path.h"
#include "host/host_platform.h"

namespace host {

namespace {

struct Entry {
  std::optional<std::string> name;
  std::vector<std::string> others;
};

// The entry of `folder` that the DOS name `name` stands for.
Entry FindEntry(const std::string& folder, const std::string& name) {
  std::vector<std::string> matches;
  for (std::string& candidate : FolderEntries(folder)) {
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

}  // namespace

HostName FindHostName(const DriveMap& drives, std::string_view dos_path) {
  using Status = HostName::Status;
  dosfs::DosPath parsed = dosfs::ParseDosPath(dos_path);
  HostName result;
  std::string here;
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
    here = JoinPath(here, found.name ? *found.name : name);
    if (last) {
      result.also_matching = std::move(found.others);
    } else if (!found.name || !IsFolder(here)) {
      folder_missing = true;
    }
    if (last && !folder_missing) result.status = found.name ? Status::kExists : Status::kAbsent;
  }
  if (folder_missing) result.status = Status::kNoFolder;
  result.path = std::move(here);
  return result;
}

}  // namespace host
