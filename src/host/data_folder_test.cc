#include "host/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/host_platform.h"

namespace host {
namespace {

namespace fs = std::filesystem;

TEST(DataFolder, TheBuildTreeUsesTheSourceDataAndAnInstallationItsOwn) {
  const fs::path build = STARTWRIGHT_BUILD_DIR;
  EXPECT_EQ(DefaultDataFolder((build / "startwright").string()), STARTWRIGHT_SOURCE_DATA_DIR);
  const fs::path installed = fs::path("/opt/games") / STARTWRIGHT_PROGRAM_DESTINATION / "startwright";
  EXPECT_EQ(DefaultDataFolder(installed.string()),
            (fs::path("/opt/games") / STARTWRIGHT_DATA_DESTINATION).lexically_normal().string());
  EXPECT_EQ(DefaultDataFolder(""), ".");
}

}  // namespace
}  // namespace host
