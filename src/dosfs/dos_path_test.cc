#include "dosfs/dos_path.h"

#include <gtest/gtest.h>

namespace dosfs {
namespace {

TEST(DosPath, TakesDriveAndNamesApart) {
  DosPath path = ParseDosPath("c:\\dos\\himem.sys");
  EXPECT_EQ(path.drive, 'C');
  EXPECT_EQ(path.names, (std::vector<std::string>{"dos", "himem.sys"}));
  path = ParseDosPath("boot.dat");
  EXPECT_EQ(path.drive, 0);
  EXPECT_EQ(path.names, (std::vector<std::string>{"boot.dat"}));
  path = ParseDosPath("A:/x//y\\");
  EXPECT_EQ(path.drive, 'A');
  EXPECT_EQ(path.names, (std::vector<std::string>{"x", "y"}));
}

TEST(DosPath, ComparesNamesWithoutCase) {
  EXPECT_TRUE(SameDosName("AUTOEXEC.BAT", "autoexec.bat"));
  EXPECT_FALSE(SameDosName("AUTOEXEC.BAT", "autoexec.ba"));
  EXPECT_FALSE(SameDosName("\xe4", "\xc4"));  // only ASCII letters fold
  EXPECT_EQ(UpperCaseName("Config.Sys"), "CONFIG.SYS");
}

}  // namespace
}  // namespace dosfs
