#ifndef STARTWRIGHT_HOST_FOLDER_LISTINGS_H_
#define STARTWRIGHT_HOST_FOLDER_LISTINGS_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/host_system.h"

namespace host {

// The entries of the host folders the program looks names up in, each
// folder read once and then kept up to date with what the program itself
// creates, renames and removes there: one invocation looks up the same few
// names in the same few folders many times. Where another program may have
// changed them meanwhile, they are read again.
class FolderListings {
 public:
  explicit FolderListings(HostSystem& system) : system_(system) {}

  // The names in `folder`, or nullptr when it is not a folder that can be read.
  const std::vector<std::string>* List(const std::string& folder);
  void Added(const std::string& folder, const std::string& name);
  void Removed(const std::string& folder, const std::string& name);
  // Drops every listing: another program may have changed the folders.
  void Forget() { folders_.clear(); }

 private:
  HostSystem& system_;
  std::map<std::string, std::optional<std::vector<std::string>>> folders_;
};

}  // namespace host

#endif  // STARTWRIGHT_HOST_FOLDER_LISTINGS_H_
