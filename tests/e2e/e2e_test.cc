// Runs the built program on temporary drive folders and compares its console
// output, exit status and written files byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "expected_console.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;
using expected::kQuestions;
using expected::kWritingBoth;
using expected::kWritingStartup;

TEST(EndToEnd, WritesBothBootDiskFiles) {
  Machine machine;
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kQuestions + kWritingBoth);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(machine.Floppy("autoexec.bat"), kStartupNoCdRom);
  EXPECT_EQ(machine.Floppy("config.sys"), kSystemNoCdRom);
}

TEST(EndToEnd, CdRomDriversAndWindows95ChangeTheFiles) {
  Machine machine;
  ProcessResult result = machine.Run("y\r\ny\r\n2\r\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(machine.Floppy("autoexec.bat"),
            "@ECHO OFF\r\nPROMPT $P$G\r\nLH C:\\MOUSE\\MOUSE.COM\r\n"
            "LH C:\\DOS\\MSCDEX.EXE /D:MSCD001\r\nSET BLASTER=A220 I5 D1 T4\r\n");
  EXPECT_EQ(machine.Floppy("config.sys"),
            "DEVICE=C:\\WINDOWS\\HIMEM.SYS\r\nDEVICEHIGH=C:\\CDROM\\ATAPI.SYS /D:MSCD001\r\n"
            "COUNTRY=049,437,C:\\DOS\\COUNTRY.SYS\r\n");
}

TEST(EndToEnd, ReusesAnExistingFileWhateverItsCase) {
  Machine machine;
  machine.dir().Write("a/AUTOEXEC.BAT", std::string(10000, 'x'));
  EXPECT_EQ(machine.Run("n n 2").status, 0);
  EXPECT_EQ(machine.Floppy("AUTOEXEC.BAT"), kStartupNoCdRom);
  EXPECT_FALSE(fs::exists(machine.Path("a/autoexec.bat")));
}

TEST(EndToEnd, WarnsAboutAMultipleConfigurationMenu) {
  Machine machine;
  machine.dir().Write("c/Config.Sys", "[menu]\r\nmenuitem=games\r\n[games]\r\nfiles=40");
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kQuestions + kWritingBoth + expected::kWarning);
}

TEST(EndToEnd, ReportsEveryFileThatCannotBeOpened) {
  struct Case {
    const char* remove;  // relative to the machine folder
    const char* report;
    bool second_run;
    const char* startup_left;
  } cases[] = {
      {"c/AUTOEXEC.BAT", "c:\\autoexec.bat", false, ""},
      {"data/boot.dat", "boot.dat", false, ""},
      {"data/include.lst", "include.lst", false, "@ECHO OFF\r\nPROMPT $P$G\r\n"},
      {"data/remove2.lst", "remove2.lst", false, "@ECHO OFF\r\nPROMPT $P$G\r\n"},
      {"c/Config.Sys", "c:\\config.sys", true, nullptr},
  };
  for (const Case& c : cases) {
    Machine machine;
    fs::remove(machine.Path(c.remove));
    ProcessResult result = machine.Run("n\nn\n2\n");
    EXPECT_EQ(result.status, 255) << c.remove;
    EXPECT_EQ(result.out, kQuestions + (c.second_run ? kWritingBoth : kWritingStartup) +
                              expected::OpenError(c.report))
        << c.remove;
    EXPECT_EQ(machine.Floppy("autoexec.bat"), c.startup_left ? c.startup_left : kStartupNoCdRom)
        << c.remove;
    EXPECT_EQ(machine.Floppy("config.sys"), c.second_run ? "" : "<none>") << c.remove;
  }
}

TEST(EndToEnd, ReportsADestinationThatCannotBeCreated) {
  Machine machine;
  fs::create_directory(machine.Path("a/config.sys"));
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out, kQuestions + kWritingBoth + expected::OpenError("a:\\config.sys"));
  EXPECT_EQ(machine.Floppy("autoexec.bat"), kStartupNoCdRom);

  // A floppy drive with no folder: nothing can be created on it.
  Machine no_floppy;
  ProcessResult missing = no_floppy.RunWithArguments(
      {"--drive", "c=" + no_floppy.Path("c"), "--data", no_floppy.Path("data")}, "n n 2");
  EXPECT_EQ(missing.status, 255);
  EXPECT_EQ(missing.out, kQuestions + kWritingStartup + expected::OpenError("a:\\autoexec.bat"));
  EXPECT_NE(missing.err.find("--drive a="), std::string::npos);
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1);
}

TEST(EndToEnd, AFullFloppyIsReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  Machine machine;
  fs::create_symlink("/dev/full", machine.Path("a/config.sys"));
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out, kQuestions + kWritingBoth + expected::WriteError("a:\\config.sys"));
  EXPECT_EQ(machine.Floppy("autoexec.bat"), kStartupNoCdRom);
}

TEST(EndToEnd, TheCommandLineIsCheckedBeforeAnythingIsWritten) {
  Machine machine;
  for (const char* bad : {"--bogus", "stray", "--drive"}) {
    ProcessResult result = machine.Run("n n 2", {bad});
    EXPECT_EQ(result.status, 2) << bad;
    EXPECT_EQ(result.out, "") << bad;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << bad;
  }
  EXPECT_FALSE(fs::exists(machine.Path("a/autoexec.bat")));
  ProcessResult help = machine.RunWithArguments({"--help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--drive"), std::string::npos);
  EXPECT_NE(help.out.find("--data"), std::string::npos);
  ProcessResult version = machine.RunWithArguments({"--version"}, "");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1);
}

TEST(EndToEnd, ClosedConsoleHandlesNeverLeakIntoTheFloppy) {
  Machine machine;
  ProcessResult result = machine.Run("", {}, {.closed_console = true});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(machine.Floppy("autoexec.bat"), kStartupNoCdRom);
  EXPECT_EQ(machine.Floppy("config.sys"),
            "@ECHO OFF\r\nPROMPT $P$G\r\nCOUNTRY=049,437,C:\\DOS\\COUNTRY.SYS\r\n");
  // A report made while the floppy file holds the console's handle number
  // must not land in it: the console has already failed by then.
  fs::remove(machine.Path("data/boot.dat"));
  result = machine.Run("", {}, {.closed_console = true});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(machine.Floppy("autoexec.bat"), "");
}

TEST(EndToEnd, EmptyInputStillBuildsBothFiles) {
  Machine machine;
  ProcessResult result = machine.Run("");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kQuestions + kWritingBoth);
  // Menu choice 0: the default section for both files.
  EXPECT_EQ(machine.Floppy("config.sys"),
            "@ECHO OFF\r\nPROMPT $P$G\r\nCOUNTRY=049,437,C:\\DOS\\COUNTRY.SYS\r\n");
}

}  // namespace
