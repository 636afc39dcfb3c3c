#include "host/host_names.h"

#include <gtest/gtest.h>

#include "dosfs/dos_path.h"
#include "scoped_temp_dir.h"

namespace host {
namespace {

using Status = Place::Status;

class HostNamesTest : public testing::Test {
 protected:
  HostNamesTest() {
    roots_['C'] = dir_.Folder("c").string();
    roots_['D'] = (dir_.path() / "not there").string();
    roots_[0] = dir_.Folder("data").string();
  }

  // The host path of `relative` (names split by '/'), as the host joins names.
  std::string Under(const std::string& relative) const {
    std::string path = dir_.path().string();
    for (std::size_t at = 0; at <= relative.size();) {
      std::size_t end = std::min(relative.find('/', at), relative.size());
      path = system_.JoinPath(path, relative.substr(at, end - at));
      at = end + 1;
    }
    return path;
  }
  // Looks up the names of a DOS path on a drive that has a folder, afresh,
  // with no folder listed before.
  Place Find(std::string_view dos_path) const {
    FolderListings listings(system_);
    return Find(dos_path, listings);
  }
  Place Find(std::string_view dos_path, FolderListings& listings) const {
    dosfs::DosPath parsed = dosfs::ParseDosPath(dos_path);
    return FindHostName(roots_.at(parsed.drive), parsed.names, listings, system_);
  }

  HostSystem& system_ = DefaultSystem();
  ScopedTempDir dir_;
  std::map<char, std::string> roots_;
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
    Place name = Find(c.dos_path);
    EXPECT_EQ(name.status, Status::kExists) << c.dos_path;
    EXPECT_EQ(name.host_path, Under(c.host_path)) << c.dos_path;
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
  Place exact = Find("c:\\Autoexec.Bat");
  EXPECT_EQ(exact.host_path, Under("c/Autoexec.Bat"));
  EXPECT_EQ(exact.also_matching, (std::vector<std::string>{"AUTOEXEC.BAT", "autoexec.bat"}));
  Place inexact = Find("c:\\AutoExec.bat");
  EXPECT_EQ(inexact.host_path, Under("c/AUTOEXEC.BAT"));  // "A" < "a" in byte order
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
  };
  for (const Case& c : cases) {
    Place name = Find(c.dos_path);
    EXPECT_EQ(name.status, c.status) << c.dos_path;
    EXPECT_EQ(name.host_path, Under(c.host_path)) << c.dos_path;
  }
}

TEST_F(HostNamesTest, AFolderIsListedOnceAndKeptUpToDateWithTheProgramsOwnChanges) {
  dir_.Write("c/CONFIG.SYS", "");
  FolderListings listings(system_);
  Place before = Find("c:\\config.sys", listings);
  EXPECT_EQ(before.status, Status::kExists);
  EXPECT_EQ(before.folder, Under("c"));
  EXPECT_EQ(before.name, "CONFIG.SYS");
  // What the program adds or removes itself shows; the folder is not read again.
  dir_.Write("c/OTHER.SYS", "");
  listings.Added(Under("c"), "startwr1.new");
  listings.Removed(Under("c"), "CONFIG.SYS");
  EXPECT_EQ(Find("c:\\STARTWR1.NEW", listings).host_path, Under("c/startwr1.new"));
  EXPECT_EQ(Find("c:\\config.sys", listings).status, Status::kAbsent);
  EXPECT_EQ(Find("c:\\other.sys", listings).status, Status::kAbsent);
  EXPECT_EQ(*listings.List(Under("c")), (std::vector<std::string>{"startwr1.new"}));
  EXPECT_EQ(listings.List(Under("c/CONFIG.SYS")), nullptr);
}

}  // namespace
}  // namespace host
