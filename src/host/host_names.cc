#include "host/host_names.h"

#include <algorithm>
#include <optional>

#include "dosfs/dos_path.h"

namespace host {

namespace {

struct Match {
  std::optional<std::string> name;
  std::vector<std::string> others;
};

// The entry of the folder listed as `entries` that the DOS name `name`
// stands for.
Match FindEntry(const std::vector<std::string>& entries, const std::string& name) {
  std::vector<std::string> matches;
  for (const std::string& candidate : entries) {
    if (dosfs::SameDosName(candidate, name)) matches.push_back(candidate);
  }
  if (matches.empty()) return {};
  std::sort(matches.begin(), matches.end());
  auto exact = std::find(matches.begin(), matches.end(), name);
  auto chosen = exact != matches.end() ? exact : matches.begin();
  Match found{*chosen, {}};
  matches.erase(chosen);
  found.others = std::move(matches);
  return found;
}

}  // namespace

Place FindHostName(const std::string& root, const std::vector<std::string>& names,
                   FolderListings& listings, const HostSystem& system, bool exact_last) {
  using Status = Place::Status;
  Place result;
  std::string here = root;
  bool folder_missing = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    const bool last = i + 1 == names.size();
    // A folder that cannot be listed is missing or is not a folder.
    const std::vector<std::string>* entries = folder_missing ? nullptr : listings.List(here);
    folder_missing = entries == nullptr;
    Match found;
    if (entries) found = FindEntry(*entries, name);
    // An exact spelling is always the one found: a case variant is not it.
    if (last && exact_last && found.name && *found.name != name) found = Match{};
    if (last) {
      result.folder = here;
      result.name = found.name ? *found.name : name;
      result.also_matching = std::move(found.others);
      if (!folder_missing) result.status = found.name ? Status::kExists : Status::kAbsent;
    } else if (!found.name) {
      folder_missing = true;
    }
    here = system.JoinPath(here, found.name ? *found.name : name);
  }
  if (folder_missing) result.status = Status::kNoFolder;
  result.host_path = std::move(here);
  return result;
}

}  // namespace host
