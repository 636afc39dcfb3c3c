#include "host/owner_mark.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(OwnerMark, AMarkReadsBackAsWritten) {
  const ProcessMark marks[] = {
      {"linux", "vm", "c1e53588-5ef7", 7471, "559445"},
      {"posix", "box.example.org", "", 12, ""},
      {"windows", "DESKTOP-1", "", 4242, "133793292000000000"},
  };
  for (const ProcessMark& mark : marks) {
    std::optional<ProcessMark> read = ParseMark(FormatMark(mark));
    ASSERT_TRUE(read) << FormatMark(mark);
    EXPECT_EQ(read->platform, mark.platform);
    EXPECT_EQ(read->host, mark.host);
    EXPECT_EQ(read->boot, mark.boot);
    EXPECT_EQ(read->pid, mark.pid);
    EXPECT_EQ(read->start, mark.start);
  }
  // A line break in a host name cannot end its line.
  EXPECT_EQ(ParseMark(FormatMark({"linux", "a\nb", "x", 1, "2"}))->host, "a?b");
}

TEST(OwnerMark, ALongHostNameIsCutAndStillNamesThisHost) {
  HostSystem& system = DefaultSystem();
  ProcessMark mine = system.ThisProcess();
  mine.host = std::string(70, 'h') + std::string(200, 'x');
  std::optional<ProcessMark> read = ParseMark(FormatMark(mine));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->host, std::string(kLongestRecordedHost, 'h'));
  EXPECT_EQ(JudgeMark(mine, *read, system), dosfs::OwnerState::kRunning);
  // Names that differ only past the cut cannot be told apart; one that
  // differs before it is another host's.
  read->host[kLongestRecordedHost - 1] = 'y';
  EXPECT_EQ(JudgeMark(mine, *read, system), dosfs::OwnerState::kForeign);
}

TEST(OwnerMark, LinesThatAreNoMarkAreNotReadAsOne) {
  for (const char* lines : {"", "platform linux\n", "platform linux\nhost vm\npid x\n",
                            "platform linux\nhost vm\npid 1\nlocale de\n", "fake process 1\n"}) {
    EXPECT_FALSE(ParseMark(lines)) << lines;
  }
}

TEST(OwnerMark, OnlyAProcessOfThisHostCanBeToldToHaveEnded) {
  HostSystem& system = DefaultSystem();
  const ProcessMark mine = system.ThisProcess();
  ASSERT_FALSE(mine.host.empty());
  EXPECT_EQ(JudgeMark(mine, mine, system), dosfs::OwnerState::kRunning);

  ProcessMark elsewhere = mine;
  elsewhere.host += ".elsewhere";
  EXPECT_EQ(JudgeMark(mine, elsewhere, system), dosfs::OwnerState::kForeign);
  ProcessMark other_platform = mine;
  other_platform.platform = mine.platform == "windows" ? "linux" : "windows";
  EXPECT_EQ(JudgeMark(mine, other_platform, system), dosfs::OwnerState::kForeign);

  // The same process id, started at another time: another process.
  if (!mine.start.empty()) {
    ProcessMark reused = mine;
    reused.start += "1";
    EXPECT_EQ(JudgeMark(mine, reused, system), dosfs::OwnerState::kGone);
  }
  if (!mine.boot.empty()) {
    ProcessMark earlier_boot = mine;
    earlier_boot.boot += "-before";
    EXPECT_EQ(JudgeMark(mine, earlier_boot, system), dosfs::OwnerState::kGone);
  }
}

}  // namespace
}  // namespace host
