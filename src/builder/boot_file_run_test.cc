#include "builder/boot_file_run.h"

#include <gtest/gtest.h>

#include "dosfs/fake_dos_files.h"
#include "fake_run.h"

namespace builder {
namespace {

FakeMachine SmallMachine() {
  FakeMachine machine;
  machine.boot_dat =
      "zandor1.dat\r\nPROMPT $P$G\r\n*BREAK*\r\n"
      "gyre2.dat\r\nFILES=30\r\n*BREAK*\r\n"
      "gostar2.dat gostar3.dat\r\nFILES=40\r\n*BREAK*\r\n";
  machine.include_lst = "MOUSE MSCDEX HIMEM\r\n";
  machine.remove_lst = "EMM386\r\n";
  machine.remove2_lst = "EMM386 MSCDEX\r\n";
  machine.autoexec_bat = "lh mouse\r\nlh mscdex /d:x\r\n";
  machine.config_sys = "device=himem.sys\r\ndevice=mscdex.sys\r\nmenuitem=a\r\n";
  return machine;
}

struct RunResult {
  int status = 0;
  bool menu_found = false;
  // Where the build began, after the floppy was taken.
  std::size_t log_start = 0;
  int commits_start = 0;
};

RunResult BuildOnFake(dosfs::FakeDosFiles& files, const BootFile& file, const Answers& answers) {
  textio::OutputStream console = textio::OutputStream::StandardOutput(files);
  RunResult run;
  run.status = RunUntilEnd(files, [&] {
    FloppyGuard guard(files, files, console);
    WordListShelf lists(files, console);
    guard.TakeFloppy();
    run.log_start = files.log().size();
    run.commits_start = files.commits();
    run.menu_found = BuildBootFile(files, console, guard, lists, file, answers);
  });
  return run;
}

TEST(BuildBootFile, WritesTheSectionThenTheKeptLinesIntoItsFreshFile) {
  dosfs::FakeDosFiles files;
  SmallMachine().InstallOn(files);
  files.SetFile("a:\\config.sys", "old");
  RunResult run = BuildOnFake(files, kSystemFile, {.cd_rom_drivers = true, .menu_choice = 5});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.menu_found);
  EXPECT_EQ(files.Contents("a:\\startwr2.new"),
            "FILES=30\r\nDEVICE=HIMEM.SYS\r\nDEVICE=MSCDEX.SYS\r\n");
  EXPECT_EQ(files.Contents("a:\\config.sys"), "old");
  EXPECT_EQ(files.open_handles(), 1u);  // the record's, kept open until the run ends
  EXPECT_EQ(files.commits() - run.commits_start, 1);
}

TEST(BuildBootFile, TheGostarSectionsAlwaysRemoveCdRomDrivers) {
  for (bool windows95 : {false, true}) {
    dosfs::FakeDosFiles files;
    SmallMachine().InstallOn(files);
    Answers answers = {.windows95 = windows95, .cd_rom_drivers = true, .menu_choice = 9};
    EXPECT_EQ(BuildOnFake(files, kSystemFile, answers).status, 0);
    EXPECT_EQ(files.Contents("a:\\startwr2.new"), "FILES=40\r\nDEVICE=HIMEM.SYS\r\n");
  }
  // The start-up file for the same choice keeps the list the user chose.
  dosfs::FakeDosFiles files;
  SmallMachine().InstallOn(files);
  BuildOnFake(files, kStartupFile, {.cd_rom_drivers = true, .menu_choice = 9});
  EXPECT_EQ(files.Contents("a:\\startwr1.new"), "PROMPT $P$G\r\nLH MOUSE\r\nLH MSCDEX /D:X\r\n");
}

TEST(BuildBootFile, ReportsTheFilesItCannotOpenOrRead) {
  struct Case {
    const char* name;
    const char* refused;   // refused to open
    const char* unreadable;  // its first read fails
    const char* console;
  } cases[] = {
      {"no source", "c:\\config.sys", nullptr, "\r\n***Error opening file: c:\\config.sys***\r\n"},
      {"destination refused", "a:\\config.sys", nullptr,
       "\r\n***Error opening file: a:\\config.sys***\r\n"},
      {"unreadable source", nullptr, "c:\\config.sys",
       "\r\n***Error reading file: c:\\config.sys***\r\n"},
      {"unreadable section file", nullptr, "boot.dat", "\r\n***Error reading file: boot.dat***\r\n"},
  };
  for (const Case& c : cases) {
    dosfs::FakeDosFiles files;
    SmallMachine().InstallOn(files);
    files.SetFile("a:\\config.sys", "old");
    if (c.refused) files.FaultsFor(c.refused).refuse_open = true;
    if (c.unreadable) files.FaultsFor(c.unreadable).failing_read = 1;
    EXPECT_EQ(BuildOnFake(files, kSystemFile, {.menu_choice = 1}).status, 255) << c.name;
    EXPECT_EQ(files.console_output(), c.console) << c.name;
    EXPECT_EQ(files.Contents("a:\\config.sys"), "old") << c.name;
  }
}

TEST(BuildBootFile, WhenSourceAndDestinationBothFailTheSourceIsReported) {
  dosfs::FakeDosFiles files;
  SmallMachine().InstallOn(files);
  files.FaultsFor("c:\\config.sys").refuse_open = true;
  files.FaultsFor("a:\\config.sys").refuse_open = true;
  RunResult run = BuildOnFake(files, kSystemFile, {.menu_choice = 1});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(files.console_output(), "\r\n***Error opening file: c:\\config.sys***\r\n");
  // The source was checked before the floppy's fresh file was asked for.
  ASSERT_GT(files.log().size(), run.log_start);
  EXPECT_EQ(files.log()[run.log_start], "refused read C:\\CONFIG.SYS");
  for (const std::string& step : files.log()) EXPECT_EQ(step.find("replace A:"), std::string::npos);
}

}  // namespace
}  // namespace builder
