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

// The entry of the folder listed as `entries` that the DOS name `name`
// stands for.
Entry FindEntry(const std::vector<std::string>& entries, const std::string& name) {
  std::vector<std::string> matches;
  for (const std::string& candidate : entries) {
    if (dosfs::SameDosName(candidate, name)) matches.push_back(candidate);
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

HostName FindHostName(const DriveMap& drives, std::string_view dos_path,
                      FolderListings& listings) {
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
  bool folder_missing = false;
  for (std::size_t i = 0; i < parsed.names.size(); ++i) {
    const std::string& name = parsed.names[i];
    const bool last = i + 1 == parsed.names.size();
    // A folder that cannot be listed is missing or is not a folder.
    const std::vector<std::string>* entries = folder_missing ? nullptr : listings.List(here);
    folder_missing = entries == nullptr;
    Entry found;
    if (entries) found = FindEntry(*entries, name);
    if (last) {
      result.folder = here;
      result.name = found.name ? *found.name : name;
      result.also_matching = std::move(found.others);
      if (!folder_missing) result.status = found.name ? Status::kExists : Status::kAbsent;
    } else if (!found.name) {
      // Only what the folder lists leads on: never "." or "..", out of the drive.
      folder_missing = true;
    }
    here = JoinPath(here, found.name ? *found.name : name);
  }
  if (folder_missing) result.status = Status::kNoFolder;
  result.path = std::move(here);
  return result;
}

}  // namespace host
