#include "host/data_folder.h"

#include <string_view>

namespace host {

namespace {

// `relative` ("../share/startwright", names split by '/') from `folder`,
// with each ".." taken as the folder above, as text only: the program's
// path may hold any letters, which are left as they are.
std::string FollowRelative(std::string folder, std::string_view relative, HostSystem& system) {
  while (!relative.empty()) {
    std::size_t end = relative.find('/');
    std::string_view name = relative.substr(0, end);
    if (name == "..") {
      folder = system.FolderOf(folder);
    } else if (!name.empty() && name != ".") {
      folder = system.JoinPath(folder, std::string(name));
    }
    relative = end == std::string_view::npos ? "" : relative.substr(end + 1);
  }
  return folder;
}

bool IsFolder(const std::string& path, HostSystem& system) {
  std::optional<Identity> identity = system.Identify(path);
  return identity && identity->folder;
}

}  // namespace

std::string DefaultDataFolder(const std::string& program_path, HostSystem& system) {
  if (program_path.empty()) return ".";
  const std::string folder = system.FolderOf(program_path);
  const std::string installed = FollowRelative(folder, STARTWRIGHT_DATA_FROM_PROGRAM, system);
  if (IsFolder(installed, system)) return installed;
  const std::string beside = system.JoinPath(folder, "data");
  return IsFolder(beside, system) ? beside : installed;
}

}  // namespace host
