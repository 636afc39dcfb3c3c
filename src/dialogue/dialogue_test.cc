#include "dialogue/dialogue.h"

#include <gtest/gtest.h>

#include "dosfs/fake_dos_files.h"
#include "expected_console.h"
#include "fake_run.h"

namespace dialogue {
namespace {

using expected::kQuestions;
using expected::kWarning;
using expected::kWritingBoth;

// One section per name, each writing its own name, so the file shows which
// section was chosen.
FakeMachine NamedSections() {
  FakeMachine machine;
  for (const char* name :
       {"zandor1.dat", "zandor2.dat", "zandor3.dat", "quell2.dat", "quell3.dat", "gyre2.dat",
        "gyre3.dat", "gostar2.dat", "gostar3.dat"}) {
    machine.boot_dat += std::string("[") + name + "]\r\nREM " + name + "\r\n*BREAK*\r\n";
  }
  machine.include_lst = "MOUSE MSCDEX\r\n";
  machine.remove_lst = "NOTHING\r\n";
  machine.remove2_lst = "MSCDEX\r\n";
  machine.autoexec_bat = "lh mouse\r\nlh mscdex\r\n";
  machine.config_sys = "device=himem.sys\r\n";
  return machine;
}

struct Outcome {
  int status;
  std::string console;
  std::string autoexec;
  std::string config;
};

Outcome RunWith(const FakeMachine& machine, const std::string& input) {
  dosfs::FakeDosFiles files;
  machine.InstallOn(files);
  files.SetConsoleInput(input);
  int status = RunProgramOnFake(files);
  return {status, files.console_output(), files.Contents("a:\\autoexec.bat").value_or("<none>"),
          files.Contents("a:\\config.sys").value_or("<none>")};
}

TEST(Dialogue, ShowsEveryTextAndBuildsBothFiles) {
  Outcome outcome = RunWith(NamedSections(), "n\r\nn\r\n2\r\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.console, kQuestions + kWritingBoth);
  EXPECT_EQ(outcome.autoexec, "REM zandor1.dat\r\nLH MOUSE\r\n");
  EXPECT_EQ(outcome.config, "REM quell2.dat\r\n");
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
      {"y\nn\n-1\n", "REM zandor1.dat\r\nLH MOUSE\r\n", "REM gostar2.dat\r\n"},
      {"n\nn\n65535\n", "REM zandor1.dat\r\nLH MOUSE\r\n", "REM zandor1.dat\r\n"},
      {"n\nn\n12\n", "REM quell2.dat\r\nLH MOUSE\r\n", "REM quell3.dat\r\n"},
      {"y\nn\n12\n", "REM quell2.dat\r\nLH MOUSE\r\n", "REM zandor1.dat\r\n"},
      {"n\nn\n1\n", "REM zandor1.dat\r\nLH MOUSE\r\n", "REM zandor2.dat\r\n"},
      {"n\nn\n0x1\n", "REM zandor1.dat\r\nLH MOUSE\r\n", "REM zandor2.dat\r\n"},
      {"yes\n4\n", "REM zandor1.dat\r\nLH MOUSE\r\n", "REM zandor1.dat\r\n"},
      {"n\nn\n77\n", "REM zandor1.dat\r\nLH MOUSE\r\n", "REM zandor1.dat\r\n"},
      {"n\nn\n2", "REM zandor1.dat\r\nLH MOUSE\r\n", "REM quell2.dat\r\n"},
      {"y", "REM zandor1.dat\r\nLH MOUSE\r\n", "REM zandor1.dat\r\n"},
      {"", "REM zandor1.dat\r\nLH MOUSE\r\n", "REM zandor1.dat\r\n"},
  };
  for (const Case& c : cases) {
    Outcome outcome = RunWith(NamedSections(), c.input);
    EXPECT_EQ(outcome.status, 0) << c.input;
    EXPECT_EQ(outcome.console, kQuestions + kWritingBoth) << c.input;
    EXPECT_EQ(outcome.autoexec, c.autoexec) << c.input;
    EXPECT_EQ(outcome.config, c.config) << c.input;
  }
}

TEST(Dialogue, WarnsOnlyAboutAMenuInTheSystemFile) {
  FakeMachine machine = NamedSections();
  machine.config_sys = "[menu]\r\nmenuitem=games\r\n";
  EXPECT_EQ(RunWith(machine, "n n 2").console, kQuestions + kWritingBoth + kWarning);
  machine = NamedSections();
  machine.autoexec_bat = "menuitem=games\r\n";
  EXPECT_EQ(RunWith(machine, "n n 2").console, kQuestions + kWritingBoth);
}

TEST(Dialogue, AMissingFileEndsTheProgramWithItsReport) {
  struct Case {
    const char* missing;
    const char* shown;  // the console after the questions
    const char* autoexec;
    const char* config;
  } cases[] = {
      {"c:\\autoexec.bat", "\r\nWriting file: a:\\autoexec.bat\r\n", "", "<none>"},
      {"boot.dat", "\r\nWriting file: a:\\autoexec.bat\r\n", "", "<none>"},
      {"include.lst", "\r\nWriting file: a:\\autoexec.bat\r\n", "REM zandor1.dat\r\n", "<none>"},
      {"remove2.lst", "\r\nWriting file: a:\\autoexec.bat\r\n", "REM zandor1.dat\r\n", "<none>"},
      {"c:\\config.sys", "\r\nWriting file: a:\\autoexec.bat\r\n\r\nWriting file: a:\\config.sys\r\n",
       "REM zandor1.dat\r\nLH MOUSE\r\n", ""},
  };
  for (const Case& c : cases) {
    dosfs::FakeDosFiles files;
    NamedSections().InstallOn(files);
    files.FaultsFor(c.missing).refuse_open = true;
    files.SetConsoleInput("n\nn\n2\n");
    EXPECT_EQ(RunProgramOnFake(files), 255) << c.missing;
    EXPECT_EQ(files.console_output(), kQuestions + c.shown + expected::OpenError(c.missing))
        << c.missing;
    EXPECT_EQ(files.Contents("a:\\autoexec.bat").value_or("<none>"), c.autoexec) << c.missing;
    EXPECT_EQ(files.Contents("a:\\config.sys").value_or("<none>"), c.config) << c.missing;
  }
}

TEST(Dialogue, EveryWriteFailurePointIsReported) {
  // Each boot-disk file fails at its first write, commit or close in turn.
  for (const char* path : {"a:\\autoexec.bat", "a:\\config.sys"}) {
    for (int point = 0; point < 3; ++point) {
      dosfs::FakeDosFiles files;
      NamedSections().InstallOn(files);
      files.SetConsoleInput("n\nn\n2\n");
      dosfs::FakeDosFiles::Faults& faults = files.FaultsFor(path);
      if (point == 0) faults.failing_write = 1, faults.bytes_taken_by_failing_write = 3;
      if (point == 1) faults.commit = dosfs::CommitResult::kFailed;
      if (point == 2) faults.failing_close = true;
      EXPECT_EQ(RunProgramOnFake(files), 255) << path << point;
      std::string report = std::string("\r\n***Error writing file: ") + path + "***\r\n";
      const std::string& console = files.console_output();
      ASSERT_GE(console.size(), report.size());
      EXPECT_EQ(console.substr(console.size() - report.size()), report) << path << point;
      std::string kept = files.Contents(path).value_or("");
      EXPECT_TRUE(kept.empty() || kept.ends_with("\r\n")) << path << point;
      if (point > 0) {
        EXPECT_FALSE(kept.empty());
      }
    }
  }
}

TEST(Dialogue, AConsoleThatFailsIsSilentAndTheFilesAreStillWritten) {
  dosfs::FakeDosFiles files;
  NamedSections().InstallOn(files);
  files.SetConsoleInput("n\nn\n2\n");
  files.LimitConsoleOutput(10);
  EXPECT_EQ(RunProgramOnFake(files), 0);
  EXPECT_EQ(files.console_output(), kQuestions.substr(0, 10));
  EXPECT_EQ(files.Contents("a:\\config.sys"), "REM quell2.dat\r\n");
}

}  // namespace
}  // namespace dialogue
