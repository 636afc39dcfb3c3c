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
      "gostar2.dat\r\nFILES=40\r\n*BREAK*\r\n";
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
};

RunResult BuildOnFake(dosfs::FakeDosFiles& files, std::string_view source, std::string_view destination,
                FileKind kind, char windows95, std::int16_t choice, std::string removal_list) {
  textio::OutputStream console = textio::OutputStream::StandardOutput(files);
  TextBuffers buffers;
  RunResult run;
  run.status = RunUntilEnd([&] {
    run.menu_found = BuildBootFile(files, console, source, destination, buffers, kind, windows95,
                                   choice, removal_list);
  });
  return run;
}

TEST(BuildBootFile, WritesTheSectionThenTheKeptLines) {
  dosfs::FakeDosFiles files;
  SmallMachine().InstallOn(files);
  RunResult run = BuildOnFake(files, "c:\\config.sys", "a:\\config.sys", FileKind::kSystem, 'n', 5,
                        "remove.lst");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.menu_found);
  EXPECT_EQ(files.Contents("a:\\config.sys"),
            "FILES=30\r\nDEVICE=HIMEM.SYS\r\nDEVICE=MSCDEX.SYS\r\n");
  EXPECT_EQ(files.open_handles(), 0u);
  EXPECT_EQ(files.commits(), 1);
}

TEST(BuildBootFile, TheGostarSectionsAlwaysRemoveCdRomDrivers) {
  for (char windows95 : {'n', 'y'}) {
    dosfs::FakeDosFiles files;
    SmallMachine().InstallOn(files);
    files.SetFile("boot.dat", "gostar2.dat gostar3.dat\r\nFILES=40\r\n*BREAK*\r\n");
    RunResult run = BuildOnFake(files, "c:\\config.sys", "a:\\config.sys", FileKind::kSystem,
                          windows95, 9, "remove.lst");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(files.Contents("a:\\config.sys"), "FILES=40\r\nDEVICE=HIMEM.SYS\r\n");
  }
  // The start-up file for the same choice keeps the list the user chose.
  dosfs::FakeDosFiles files;
  SmallMachine().InstallOn(files);
  BuildOnFake(files, "c:\\autoexec.bat", "a:\\autoexec.bat", FileKind::kStartup, 'n', 9,
              "remove.lst");
  EXPECT_EQ(files.Contents("a:\\autoexec.bat"),
            "PROMPT $P$G\r\nLH MOUSE\r\nLH MSCDEX /D:X\r\n");
}

TEST(BuildBootFile, ReportsTheFilesItCannotOpen) {
  struct Case {
    const char* name;
    bool source_there;
    bool destination_refused;
    const char* report;
  } cases[] = {
      {"no source", false, false, "c:\\config.sys"},
      {"destination refused", true, true, "a:\\config.sys"},
      {"both: the source is reported", false, true, "c:\\config.sys"},
  };
  for (const Case& c : cases) {
    dosfs::FakeDosFiles files;
    SmallMachine().InstallOn(files);
    files.SetFile("a:\\config.sys", "old");
    if (!c.source_there) files.FaultsFor("c:\\config.sys").refuse_open = true;
    if (c.destination_refused) files.FaultsFor("a:\\config.sys").refuse_open = true;
    RunResult run = BuildOnFake(files, "c:\\config.sys", "a:\\config.sys", FileKind::kSystem, 'n', 1,
                          "remove.lst");
    EXPECT_EQ(run.status, 255) << c.name;
    EXPECT_EQ(files.console_output(),
              std::string("\r\n***Error opening file: ") + c.report + "***\r\n")
        << c.name;
    // The destination is created or emptied before either open is checked.
    EXPECT_EQ(files.Contents("a:\\config.sys"), c.destination_refused ? "old" : "") << c.name;
  }
}

TEST(BuildBootFile, AFailingWriteIsReportedWithCompleteLinesLeft) {
  dosfs::FakeDosFiles files;
  SmallMachine().InstallOn(files);
  files.FaultsFor("a:\\config.sys").capacity = 20;
  RunResult run = BuildOnFake(files, "c:\\config.sys", "a:\\config.sys", FileKind::kSystem, 'n', 5,
                        "remove.lst");
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(files.console_output(), "\r\n***Error writing file: a:\\config.sys***\r\n");
  EXPECT_EQ(files.Contents("a:\\config.sys"), "FILES=30\r\n");
}

}  // namespace
}  // namespace builder
