#include "host/host_names.h"

#include <gtest/gtest.h>

#include "host/host_platform.h"
#include "scoped_temp_dir.h"

namespace host {
namespace {

using Status = HostName::Status;

class HostNamesTest : public testing::Test {
 protected:
  HostNamesTest() {
    drives_.folders['C'] = dir_.Folder("c").string();
    drives_.folders['D'] = (dir_.path() / "not there").string();
    drives_.current_folder = dir_.Folder("data").string();
  }

  // The host path of `relative` (names split by '/'), as the host joins names.
  std::string Under(const std::string& relative) const {
    std::string path = dir_.path().string();
    for (std::size_t at = 0; at <= relative.size();) {
      std::size_t end = std::min(relative.find('/', at), relative.size());
      path = JoinPath(path, relative.substr(at, end - at));
      at = end + 1;
    }
    return path;
  }
  // Looks up afresh, with no folder listed before.
  HostName Find(std::string_view dos_path) const {
    FolderListings listings;
    return FindHostName(drives_, dos_path, listings);
  }

  ScopedTempDir dir_;
  DriveMap drives_;
};

TEST_F(HostNamesTest, MatchesNamesWithoutCaseAndPrefersTheExactOne) {
  dir_.Write("c/AUTOEXEC.BAT", "");
  dir_.Write("c/Dos/Himem.Sys", "");
  dir_.Write("data/Boot.Dat", "");
  struct Case {
    const char* dos_path;
    const char* host_path;
  } cases[] = {
      {"c:\\autoexec.bat", "c/AUTOEXEC.BAT"},
      {"C:\\DOS\\HIMEM.SYS", "c/Dos/Himem.Sys"},
      {"c:/dos/himem.sys", "c/Dos/Himem.Sys"},
      {"boot.dat", "data/Boot.Dat"},
  };
  for (const Case& c : cases) {
    HostName name = Find(c.dos_path);
    EXPECT_EQ(name.status, Status::kExists) << c.dos_path;
    EXPECT_EQ(name.path, Under(c.host_path)) << c.dos_path;
    EXPECT_TRUE(name.also_matching.empty()) << c.dos_path;
  }
}

TEST_F(HostNamesTest, AmongSeveralMatchesTheExactOneElseTheFirstInOrderIsUsed) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows folder holds one name of each spelling";
#endif
  for (const char* name : {"autoexec.bat", "AUTOEXEC.BAT", "Autoexec.Bat"}) {
    dir_.Write(std::string("c/") + name, name);
  }
  HostName exact = Find("c:\\Autoexec.Bat");
  EXPECT_EQ(exact.path, Under("c/Autoexec.Bat"));
  EXPECT_EQ(exact.also_matching, (std::vector<std::string>{"AUTOEXEC.BAT", "autoexec.bat"}));
  HostName inexact = Find("c:\\AutoExec.bat");
  EXPECT_EQ(inexact.path, Under("c/AUTOEXEC.BAT"));  // "A" < "a" in byte order
  EXPECT_EQ(inexact.also_matching, (std::vector<std::string>{"Autoexec.Bat", "autoexec.bat"}));
}

TEST_F(HostNamesTest, SaysWhereAPathLeadsNowhere) {
  dir_.Write("c/config.sys", "");
  struct Case {
    const char* dos_path;
    Status status;
    const char* host_path;  // nullptr: none
  } cases[] = {
      {"c:\\missing.bat", Status::kAbsent, "c/missing.bat"},
      {"c:\\nodir\\x.sys", Status::kNoFolder, "c/nodir/x.sys"},
      {"c:\\config.sys\\x", Status::kNoFolder, "c/config.sys/x"},
      {"c:\\..\\c\\config.sys", Status::kNoFolder, "c/../c/config.sys"},
      {"d:\\x", Status::kNoFolder, "not there/x"},
      {"e:\\x", Status::kNoDrive, nullptr},
      {"c:\\", Status::kNoDrive, nullptr},
  };
  for (const Case& c : cases) {
    HostName name = Find(c.dos_path);
    EXPECT_EQ(name.status, c.status) << c.dos_path;
    EXPECT_EQ(name.path, c.host_path ? Under(c.host_path) : "") << c.dos_path;
  }
}

TEST_F(HostNamesTest, AFolderIsListedOnceAndKeptUpToDateWithTheProgramsOwnChanges) {
  dir_.Write("c/CONFIG.SYS", "");
  FolderListings listings;
  HostName before = FindHostName(drives_, "c:\\config.sys", listings);
  EXPECT_EQ(before.status, Status::kExists);
  EXPECT_EQ(before.folder, Under("c"));
  EXPECT_EQ(before.name, "CONFIG.SYS");
  // What the program adds or removes itself shows; the folder is not read again.
  dir_.Write("c/OTHER.SYS", "");
  listings.Added(Under("c"), "startwr1.new");
  listings.Removed(Under("c"), "CONFIG.SYS");
  EXPECT_EQ(FindHostName(drives_, "c:\\STARTWR1.NEW", listings).path, Under("c/startwr1.new"));
  EXPECT_EQ(FindHostName(drives_, "c:\\config.sys", listings).status, Status::kAbsent);
  EXPECT_EQ(FindHostName(drives_, "c:\\other.sys", listings).status, Status::kAbsent);
  EXPECT_EQ(*listings.List(Under("c")), (std::vector<std::string>{"startwr1.new"}));
  EXPECT_EQ(listings.List(Under("c/CONFIG.SYS")), nullptr);
}

}  // namespace
}  // namespace host
