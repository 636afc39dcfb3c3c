#include "host/folder_listings.h"

#include <algorithm>

namespace host {

const std::vector<std::string>* FolderListings::List(const std::string& folder) {
  auto listed = folders_.find(folder);
  if (listed == folders_.end()) listed = folders_.emplace(folder, system_.ListFolder(folder)).first;
  return listed->second ? &*listed->second : nullptr;
}

void FolderListings::Added(const std::string& folder, const std::string& name) {
  auto listed = folders_.find(folder);
  if (listed != folders_.end() && listed->second) listed->second->push_back(name);
}

void FolderListings::Removed(const std::string& folder, const std::string& name) {
  auto listed = folders_.find(folder);
  if (listed == folders_.end() || !listed->second) return;
  std::vector<std::string>& names = *listed->second;
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

}  // namespace host
