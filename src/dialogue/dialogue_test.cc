#include "dialogue/dialogue.h"

#include <gtest/gtest.h>

#include <map>

#include "dosfs/fake_dos_files.h"
#include "expected_console.h"
#include "fake_run.h"

namespace dialogue {
namespace {

using expected::kQuestions;
using expected::kWarning;
using expected::kWritingBoth;
using expected::kWritingStartup;
using Floppy = std::map<std::string, std::string>;  // upper-case DOS path to contents


// A floppy that was written before, with a file of the user's beside.
const Floppy kOldFloppy = {{"A:\\AUTOEXEC.BAT", "old autoexec\r\n"},
                           {"A:\\CONFIG.SYS", "old config\r\n"},
                           {"A:\\GAMES.TXT", "mine\r\n"}};

struct Outcome {
  int status;
  std::string console;
  Floppy floppy;
};

Outcome RunOn(dosfs::FakeDosFiles& files, const FakeMachine& machine, const std::string& input,
              const Floppy& floppy = kOldFloppy) {
  machine.InstallOn(files);
  for (const auto& [name, contents] : floppy) files.SetFile(name, contents);
  files.SetConsoleInput(input);
  int status = RunProgramOnFake(files);
  return {status, files.console_output(), files.DriveContents('A')};
}

Outcome RunWith(const FakeMachine& machine, const std::string& input,
               const dosfs::Sizes& sizes = dosfs::kHostSizes) {
  dosfs::FakeDosFiles files(sizes);
  return RunOn(files, machine, input);
}

Floppy Written(const std::string& autoexec, const std::string& config) {
  return {{"A:\\AUTOEXEC.BAT", autoexec}, {"A:\\CONFIG.SYS", config}, {"A:\\GAMES.TXT", "mine\r\n"}};
}

TEST(Dialogue, ShowsEveryTextAndReplacesBothFiles) {
  Outcome outcome = RunWith(NamedSections(), "n\r\nn\r\n2\r\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.console, kQuestions + kWritingBoth);
  EXPECT_EQ(outcome.floppy, Written("REM zandor1.dat\r\nLH MOUSE\r\n", "REM quell2.dat\r\n"));
}

TEST(Dialogue, AnswersChooseSectionsAndLists) {
  struct Case {
    const char* input;
    const char* autoexec;
    const char* config;
  } cases[] = {
      {"n\nY\n2\n", "REM zandor1.dat\r\nLH MOUSE\r\nLH MSCDEX\r\n", "REM quell2.dat\r\n"},
      {"y\ny\n2\n", "REM zandor1.dat\r\nLH MOUSE\r\nLH MSCDEX\r\n", "REM quell3.dat\r\n"},
      {"Y n 5", "REM zandor1.dat\r\nLH MOUSE\r\n", "REM gyre3.dat\r\n"},
      {"x\nN\n9\n", "REM zandor1.dat\r\nLH MOUSE\r\n", "REM gostar2.dat\r\n"},
      {"n\ny\n9\n", "REM zandor1.dat\r\nLH MOUSE\r\nLH MSCDEX\r\n", "REM gostar2.dat\r\n"},
      {"y\ny\n9\n", "REM zandor1.dat\r\nLH MOUSE\r\nLH MSCDEX\r\n", "REM gostar3.dat\r\n"},
      {"n\nn\n1\n", "REM zandor1.dat\r\nLH MOUSE\r\n", "REM zandor2.dat\r\n"},
      {"n\nn\n0x1\n", "REM zandor1.dat\r\nLH MOUSE\r\n", "REM zandor2.dat\r\n"},
      {"n\nn\n010\n", "REM zandor1.dat\r\nLH MOUSE\r\n", "REM nerru2.dat\r\n"},
      {"n\nn\n+7", "REM zandor1.dat\r\nLH MOUSE\r\n", "REM dorra2.dat\r\n"},
      {"n\nn\n2", "REM zandor1.dat\r\nLH MOUSE\r\n", "REM quell2.dat\r\n"},
  };
  for (const Case& c : cases) {
    for (const NamedSizes& sizes : kEverySizes) {
      Outcome outcome = RunWith(NamedSections(), c.input, sizes.sizes);
      EXPECT_EQ(outcome.status, 0) << c.input << " at " << sizes.name;
      EXPECT_EQ(outcome.console, kQuestions + kWritingBoth) << c.input << " at " << sizes.name;
      EXPECT_EQ(outcome.floppy, Written(c.autoexec, c.config)) << c.input << " at " << sizes.name;
    }
  }
}

TEST(Dialogue, AChoiceWithoutAMenuRowEndsTheProgramBeforeAnyFile) {
  for (const char* input : {"", "y", "yes\n4\n", "n\nn\nx\n", "n\nn\n0\n", "n\nn\n08\n",
                            "n\nn\n10\n", "n\nn\n12\n", "n\nn\n-1\n", "n\nn\n65535\n",
                            "n\nn\n65536\n", "n n 0x0"}) {
    dosfs::FakeDosFiles files;
    Outcome outcome = RunOn(files, NamedSections(), input);
    EXPECT_EQ(outcome.status, 255) << input;
    EXPECT_EQ(outcome.console,
              kQuestions + "\r\n***Invalid choice: enter a number from 1 to 9***\r\n")
        << input;
    EXPECT_EQ(outcome.floppy, kOldFloppy) << input;
    EXPECT_EQ(files.log(), std::vector<std::string>{}) << input;
  }
}

TEST(Dialogue, AConsoleReadErrorIsAnUnreadableAnswer) {
  dosfs::FakeDosFiles files;
  NamedSections().InstallOn(files);
  files.SetConsoleInput("y\ny\n5", 4096, /*then_fail=*/true);
  EXPECT_EQ(RunProgramOnFake(files), 0);
  EXPECT_EQ(files.Contents("a:\\config.sys"), "REM gyre3.dat\r\n");
  dosfs::FakeDosFiles unanswered;
  NamedSections().InstallOn(unanswered);
  unanswered.SetConsoleInput("y\n", 4096, /*then_fail=*/true);
  EXPECT_EQ(RunProgramOnFake(unanswered), 255);
  EXPECT_TRUE(unanswered.console_output().ends_with("***Invalid choice: enter a number from 1 to 9***\r\n"));
}

TEST(Dialogue, WarnsOnlyAboutAMenuInTheSystemFile) {
  FakeMachine machine = NamedSections();
  machine.config_sys = "[menu]\r\nmenuitem=games\r\n";
  EXPECT_EQ(RunWith(machine, "n n 2").console, kQuestions + kWritingBoth + kWarning);
  machine = NamedSections();
  machine.autoexec_bat = "menuitem=games\r\n";
  EXPECT_EQ(RunWith(machine, "n n 2").console, kQuestions + kWritingBoth);
}

TEST(Dialogue, AFileThatCannotBeOpenedOrReadLeavesTheFloppyAsItWas) {
  struct Case {
    const char* file;
    bool refused;  // else its first read fails
    const std::string& shown;
    const char* report;
  } cases[] = {
      {"c:\\autoexec.bat", true, kWritingStartup, "Error opening file: c:\\autoexec.bat"},
      {"boot.dat", true, kWritingStartup, "Error opening file: boot.dat"},
      {"include.lst", true, kWritingStartup, "Error opening file: include.lst"},
      {"remove2.lst", true, kWritingStartup, "Error opening file: remove2.lst"},
      {"a:\\autoexec.bat", true, kWritingStartup, "Error opening file: a:\\autoexec.bat"},
      {"c:\\config.sys", true, kWritingBoth, "Error opening file: c:\\config.sys"},
      {"a:\\config.sys", true, kWritingBoth, "Error opening file: a:\\config.sys"},
      {"c:\\autoexec.bat", false, kWritingStartup, "Error reading file: c:\\autoexec.bat"},
      {"include.lst", false, kWritingStartup, "Error reading file: include.lst"},
      {"c:\\config.sys", false, kWritingBoth, "Error reading file: c:\\config.sys"},
  };
  for (const Case& c : cases) {
    for (const Floppy& before : {kOldFloppy, Floppy{}}) {
      dosfs::FakeDosFiles files;
      if (c.refused) files.FaultsFor(c.file).refuse_open = true;
      if (!c.refused) files.FaultsFor(c.file).failing_read = 1;
      Outcome outcome = RunOn(files, NamedSections(), "n\nn\n2\n", before);
      EXPECT_EQ(outcome.status, 255) << c.report;
      EXPECT_EQ(outcome.console, kQuestions + c.shown + "\r\n***" + c.report + "***\r\n")
          << c.report;
      EXPECT_EQ(outcome.floppy, before) << c.report;
      EXPECT_EQ(files.open_handles(), 0u) << c.report;
    }
  }
}

TEST(Dialogue, AWriteFailureOfEitherFileLeavesTheFloppyAsItWas) {
  struct Case {
    const char* name;
    void (*fault)(dosfs::FakeDosFiles::Faults&);
  } faults[] = {
      {"a write cut short", [](auto& f) { f.failing_write = 1, f.bytes_taken_by_failing_write = 3; }},
      {"a full disk", [](auto& f) { f.capacity = 5; }},
      {"a failed commit", [](auto& f) { f.commit = dosfs::CommitResult::kFailed; }},
      {"a failed close", [](auto& f) { f.failing_close = true; }},
      {"the old file cannot be moved aside", [](auto& f) { f.failing_rename = true; }},
  };
  for (const char* path : {"a:\\autoexec.bat", "a:\\config.sys"}) {
    for (const Case& c : faults) {
      dosfs::FakeDosFiles files;
      c.fault(files.FaultsFor(path));
      Outcome outcome = RunOn(files, NamedSections(), "n\nn\n2\n");
      EXPECT_EQ(outcome.status, 255) << path << ": " << c.name;
      EXPECT_TRUE(outcome.console.ends_with(std::string("\r\n***Error writing file: ") + path +
                                            "***\r\n"))
          << path << ": " << c.name;
      EXPECT_EQ(outcome.floppy, kOldFloppy) << path << ": " << c.name;
    }
  }
}

// The floppy after an invocation cut short at operation `stop`, and after
// the next invocation, which here fails itself (its section file is gone)
// but first tidies what the earlier one left.
struct CutShort {
  Floppy left;
  Floppy tidied;
  int status;
};

CutShort CutShortAt(int stop, bool interrupted) {
  dosfs::FakeDosFiles files;
  if (interrupted) files.InterruptAt(stop);
  if (!interrupted) files.CrashAt(stop);
  int status = RunOn(files, NamedSections(), "n\nn\n2\n").status;
  CutShort cut{files.DriveContents('A'), {}, status};
  files.SetFile("boot.dat", "");
  files.FaultsFor("boot.dat").refuse_open = true;
  files.SetConsoleInput("n\nn\n2\n");
  RunProgramOnFake(files);
  cut.tidied = files.DriveContents('A');
  return cut;
}

TEST(Dialogue, CutShortAnywhereTheFloppyIsTheOldOneOrTheNewOne) {
  const Floppy new_floppy = Written("REM zandor1.dat\r\nLH MOUSE\r\n", "REM quell2.dat\r\n");
  dosfs::FakeDosFiles whole;
  ASSERT_EQ(RunOn(whole, NamedSections(), "n\nn\n2\n").status, 0);
  for (bool interrupted : {true, false}) {
    bool replaced = false;
    for (int stop = 1; stop <= whole.operations(); ++stop) {
      SCOPED_TRACE((interrupted ? "interrupted at " : "crashed at ") + std::to_string(stop));
      CutShort cut = CutShortAt(stop, interrupted);
      EXPECT_EQ(cut.status, interrupted ? dosfs::FakeDosFiles::kInterrupted
                                        : dosfs::FakeDosFiles::kCrashed);
      if (cut.tidied == new_floppy) replaced = true;
      // Once the new pair stands it stays; before, the old one comes back.
      EXPECT_EQ(cut.tidied, replaced ? new_floppy : kOldFloppy);
      // An interrupt tidies up itself, before the program ends.
      if (interrupted) {
        EXPECT_EQ(cut.left, cut.tidied);
      }
    }
    EXPECT_TRUE(replaced);
  }
}

TEST(Dialogue, AConsoleThatFailsIsSilentAndTheFilesAreStillWritten) {
  dosfs::FakeDosFiles files;
  files.LimitConsoleOutput(10);
  Outcome outcome = RunOn(files, NamedSections(), "n\nn\n2\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.console, kQuestions.substr(0, 10));
  EXPECT_EQ(outcome.floppy, Written("REM zandor1.dat\r\nLH MOUSE\r\n", "REM quell2.dat\r\n"));
}

}  // namespace
}  // namespace dialogue
