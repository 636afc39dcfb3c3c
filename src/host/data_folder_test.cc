#include "host/data_folder.h"

#include <gtest/gtest.h>

#include "scoped_temp_dir.h"

namespace host {
namespace {

// `relative` ("share/startwright", "." for none) below `root`, as the
// program's own FollowRelative spells it.
std::string Below(std::string root, std::string_view relative, const HostSystem& system) {
  while (!relative.empty()) {
    std::size_t end = relative.find('/');
    std::string_view name = relative.substr(0, end);
    if (name != ".") root = system.JoinPath(root, std::string(name));
    relative = end == std::string_view::npos ? "" : relative.substr(end + 1);
  }
  return root;
}

TEST(DataFolder, AnInstallationUsesItsOwnAndTheBuildTreeTheCopyBesideTheProgram) {
  HostSystem& system = DefaultSystem();
  ScopedTempDir dir;
  const std::string root = dir.path().string();
  // The program's file itself is not looked at, only the folders near it.
  const std::string program =
      system.JoinPath(Below(root, STARTWRIGHT_PROGRAM_DESTINATION, system), "startwright");
  const std::string installed = Below(root, STARTWRIGHT_DATA_DESTINATION, system);
  const std::string beside = system.JoinPath(system.FolderOf(program), "data");
  // Where nothing is there yet, it names where an installation keeps it.
  EXPECT_EQ(DefaultDataFolder(program, system), installed);
  dir.Folder(std::string(STARTWRIGHT_PROGRAM_DESTINATION) + "/data");
  EXPECT_EQ(DefaultDataFolder(program, system), beside);
  dir.Folder(STARTWRIGHT_DATA_DESTINATION);
  EXPECT_EQ(DefaultDataFolder(program, system), installed);
  EXPECT_EQ(DefaultDataFolder("", system), ".");
}

}  // namespace
}  // namespace host
