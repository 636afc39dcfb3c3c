#include "host/data_folder.h"

#include <gtest/gtest.h>

#include "scoped_temp_dir.h"

namespace host {
namespace {

TEST(DataFolder, AnInstallationUsesItsOwnAndTheBuildTreeTheCopyBesideTheProgram) {
  HostSystem& system = DefaultSystem();
  ScopedTempDir dir;
  const std::string root = dir.path().string();
  // The program's file itself is not looked at, only the folders near it.
  const std::string program =
      system.JoinPath(system.JoinPath(root, STARTWRIGHT_PROGRAM_DESTINATION), "startwright");
  std::string installed = root;
  for (std::string_view rest = STARTWRIGHT_DATA_DESTINATION; !rest.empty();) {
    std::size_t end = rest.find('/');
    installed = system.JoinPath(installed, std::string(rest.substr(0, end)));
    rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
  }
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
