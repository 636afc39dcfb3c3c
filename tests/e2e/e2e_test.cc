// Runs the built program on temporary drive folders and compares its console
// output, exit status and written files byte for byte.
#include <gtest/gtest.h>

#include "expected_console.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;
using expected::kQuestions;
using expected::kWritingBoth;
using expected::kWritingStartup;

// The tests below expect this one text for a number off the menu, for an answer that is no number,
// and for input that ends too early.
const std::string kInvalidChoice = "\r\n***Invalid choice: enter a number from 1 to 9***\r\n";

// The floppy is compared as a whole set of names and contents, so a stray file left beside the two
// would fail the test as surely as a wrong byte.
TEST(EndToEnd, WritesBothBootDiskFiles) {
  Machine machine;
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kQuestions + kWritingBoth);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(machine.FloppyFolder(),
            (FloppyEntries{{"AUTOEXEC.BAT", kStartupNoCdRom}, {"CONFIG.SYS", kSystemNoCdRom}}));
}

TEST(EndToEnd, CdRomDriversAndWindows95ChangeTheFiles) {
  Machine machine;
  // The answers end in CR LF here, in LF or a space elsewhere; the program has to take all three
  // as the end of an answer.
  ProcessResult result = machine.Run("y\r\ny\r\n2\r\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(machine.Floppy("autoexec.bat"),
            "@ECHO OFF\r\nPROMPT $P$G\r\nLH C:\\MOUSE\\MOUSE.COM\r\n"
            "LH C:\\DOS\\MSCDEX.EXE /D:MSCD001\r\nSET BLASTER=A220 I5 D1 T4\r\n");
  // MSCD001 has to be the same here and in the MSCDEX line above, because MSCDEX finds the CD-ROM
  // driver by that name.
  EXPECT_EQ(machine.Floppy("config.sys"),
            "DEVICE=C:\\WINDOWS\\HIMEM.SYS\r\nDEVICEHIGH=C:\\CDROM\\ATAPI.SYS /D:MSCD001\r\n"
            "COUNTRY=049,437,C:\\DOS\\COUNTRY.SYS\r\n");
}

TEST(EndToEnd, ReplacesAnOldFloppyWholeAndLeavesTheUsersFilesAlone) {
  Machine machine;
  machine.WriteOldFloppy();
  // The old file is far longer than the new one, so writing over it without cutting it off would
  // leave a tail of x's.
  machine.dir().Write("a/AUTOEXEC.BAT", std::string(10000, 'x'));
  ProcessResult result = machine.Run("n n 2");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(machine.FloppyFolder(), kNewFloppy);
}

TEST(EndToEnd, WarnsAboutAMultipleConfigurationMenu) {
  Machine machine;
  // The last line has no line end. The warning follows the writing of both files and leaves the
  // status at 0.
  machine.dir().Write("c/Config.Sys", "[menu]\r\nmenuitem=games\r\n[games]\r\nfiles=40");
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kQuestions + kWritingBoth + expected::kWarning);
}

TEST(EndToEnd, AChoiceWithoutAMenuRowEndsTheProgramBeforeAnyFile) {
  // 12 and 0 lie on either side of the range 1 to 9, and "y\n" and "" end before the choice is
  // reached. Even then the output holds the full text of the questions.
  for (const char* input : {"n\nn\n12\n", "n\nn\n0\n", "n\nn\nx\n", "y\n", "", "n\nn\n-1\n"}) {
    Machine machine;
    machine.WriteOldFloppy();
    ProcessResult result = machine.Run(input);
    EXPECT_EQ(result.status, 255) << input;
    EXPECT_EQ(result.out, kQuestions + kInvalidChoice) << input;
    EXPECT_EQ(result.err, "") << input;
    EXPECT_EQ(machine.FloppyFolder(), kOldFloppy) << input;
  }
}

TEST(EndToEnd, AFileThatCannotBeOpenedLeavesTheFloppyAsItWas) {
  struct Case {
    const char* remove;  // relative to the machine folder
    const char* report;
    // True if the start-up file is already done when the error comes, so that the output names
    // both files. Only c:\config.sys is first needed that late, and the finished start-up file
    // must still not appear on the floppy.
    bool second_run;
  } cases[] = {
      {"c/AUTOEXEC.BAT", "c:\\autoexec.bat", false}, {"data/boot.dat", "boot.dat", false},
      {"data/include.lst", "include.lst", false},    {"data/remove2.lst", "remove2.lst", false},
      {"c/Config.Sys", "c:\\config.sys", true},
  };
  for (const Case& c : cases) {
    // With an old floppy the old files must survive; with an empty one nothing may be left behind,
    // not even a partial file.
    for (bool old_floppy : {true, false}) {
      Machine machine;
      if (old_floppy) machine.WriteOldFloppy();
      fs::remove(machine.Path(c.remove));
      ProcessResult result = machine.Run("n\nn\n2\n");
      EXPECT_EQ(result.status, 255) << c.remove;
      EXPECT_EQ(result.out, kQuestions + (c.second_run ? kWritingBoth : kWritingStartup) +
                                expected::OpenError(c.report))
          << c.remove;
      EXPECT_EQ(machine.FloppyFolder(), old_floppy ? kOldFloppy : FloppyEntries{}) << c.remove;
    }
  }
}

TEST(EndToEnd, EveryReportIsExplainedOnStandardError) {
  SKIP_ON(Platform::kDos, "DOS has no standard error to explain on");
  SKIP_ON(Platform::kWindows, "the reasons are the system's own texts");
  Machine machine;
  // With no host file to match, the messages give the path with the name in lower case. One line
  // comes as a forecast, the other when the run reaches the file.
  fs::remove(machine.Path("c/Config.Sys"));
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.err, "startwright: c:\\config.sys (" + machine.Path("c/config.sys") +
                            ") is missing: the run will stop there\n"
                            "startwright: cannot open c:\\config.sys (" + machine.Path("c/config.sys") +
                            "): No such file or directory\n");
  // Now the name exists but is a folder, so both lines must change their reason from a missing
  // file to one that is not regular.
  machine.dir().Folder("c/config.sys");
  result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.err, "startwright: c:\\config.sys (" + machine.Path("c/config.sys") +
                            ") cannot be read (not a regular file): the run will stop there\n"
                            "startwright: cannot open c:\\config.sys (" + machine.Path("c/config.sys") +
                            "): not a regular file\n");
}

TEST(EndToEnd, ANameMatchingSeveralHostFilesIsNotedOnce) {
  SKIP_ON(Platform::kDos, "DOS names have one case");
  SKIP_ON(Platform::kWindows, "Windows names have one case");
  Machine machine;
  // This stands beside the machine's AUTOEXEC.BAT on a host that tells case apart. The name
  // spelled exactly as the program asks for it wins.
  machine.dir().Write("c/autoexec.bat", "lh c:\\mouse\\mouse.com\r\n");
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "startwright: c:\\autoexec.bat matches more than one file; using " +
                            machine.Path("c/autoexec.bat") + ", not AUTOEXEC.BAT\n");
  // Apart from the two opening lines there is just the mouse line written above, which shows that
  // the file named in the note is the one that was read.
  EXPECT_EQ(machine.Floppy("autoexec.bat"), "@ECHO OFF\r\nPROMPT $P$G\r\nLH C:\\MOUSE\\MOUSE.COM\r\n");
}

TEST(EndToEnd, TheCommandLineIsCheckedBeforeAnythingIsWritten) {
  SKIP_ON(Platform::kDos, "the DOS program takes no options");
  Machine machine;
  for (const char* bad : {"--bogus", "stray", "--drive"}) {
    ProcessResult result = machine.Run("n n 2", {bad});
    // Status 2 sets a bad command line apart from a run that fails, which ends with 255.
    EXPECT_EQ(result.status, 2) << bad;
    EXPECT_EQ(result.out, "") << bad;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << bad;
  }
  EXPECT_TRUE(machine.FloppyFolder().empty());
  ProcessResult help = machine.RunWithArguments({"--help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--drive"), std::string::npos);
  EXPECT_NE(help.out.find("--data"), std::string::npos);
  ProcessResult version = machine.RunWithArguments({"--version"}, "");
  EXPECT_EQ(version.status, 0);
  // The version text is counted in lines, so adding or dropping one means changing this number.
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 5);
}

TEST(EndToEnd, ClosedStandardHandlesNeverLeakIntoTheFloppy) {
  SKIP_ON(Platform::kWindows, "Wine itself takes the closed descriptors for its own files");
  SKIP_ON(Platform::kDos, "DOSBox gives a program its own console");
  Machine machine;
  // POSIX gives a newly opened file the lowest free descriptor. With standard output closed, a
  // floppy file could become descriptor 1 and receive the console text.
  ProcessResult result = machine.Run("n\nn\n2\n", {}, {.closed_output = true});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(machine.FloppyFolder(),
            (FloppyEntries{{"AUTOEXEC.BAT", kStartupNoCdRom}, {"CONFIG.SYS", kSystemNoCdRom}}));
  // A report made while a floppy file could have taken the console's handle
  // number must not land in it, and nothing is left.
  fs::remove(machine.Path("data/include.lst"));
  // The first run replaced both files, so the old ones are put back to give the failing run
  // something to preserve.
  machine.WriteOldFloppy();
  result = machine.Run("n\nn\n2\n", {}, {.closed_output = true});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(machine.FloppyFolder(), kOldFloppy);
}

}  // namespace
