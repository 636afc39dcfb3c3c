// An invocation stopped from outside, and two invocations on one floppy at
// once: the floppy always ends with one complete pair of boot files, the
// old one or a new one, and none of the program's temporary files.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "expected_console.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;

// A start-up file long enough that a run takes a while.
std::string LongStartupFile() {
  std::string lines;
  for (int i = 0; lines.size() < (24u << 20); ++i) {
    lines += "lh c:\\mouse\\mouse.com /y " + std::to_string(i) + "\r\n";
  }
  return lines;
}

TEST(Interruptions, ASignalDuringARunLeavesTheFloppyAsItWas) {
  SKIP_ON(Platform::kWindows, "Wine ends the program at SIGTERM and SIGHUP; its own tests cover Ctrl-C");
  SKIP_ON(Platform::kDos, "DOS has no signals");
  struct Case {
    int signal_number;
    const char* once_there;  // the signal is sent once this fresh file exists
  } cases[] = {{SIGTERM, "STARTWR1.NEW"}, {SIGHUP, "STARTWR2.NEW"}, {SIGINT, "STARTWR2.NEW"}};
  Machine machine;
  machine.dir().Write("c/AUTOEXEC.BAT", LongStartupFile());
  machine.dir().Write("c/Config.Sys", LongStartupFile());
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal_number));
    machine.WriteOldFloppy();
    const fs::path trigger = machine.Path("a") + "/" + c.once_there;
    ProcessResult result = machine.Run(
        "n\nn\n2\n", {},
        {.signal_number = c.signal_number,
         .signal_when = [&](const ProcessResult&) { return fs::exists(trigger); }});
    ASSERT_EQ(result.signal, c.signal_number) << "the run ended before the signal came";
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(machine.FloppyFolder(), kOldFloppy);
  }
}

TEST(Interruptions, ASignalAtAQuestionEndsTheProgramThere) {
  SKIP_ON(Platform::kWindows, "Ctrl-C ends it with a status of its own, checked by its own tests");
  SKIP_ON(Platform::kDos, "DOS has no signals");
  Machine machine;
  machine.WriteOldFloppy();
  ProcessResult result = machine.Run(
      "", {},
      {.signal_number = SIGINT, .signal_when = [](const ProcessResult& so_far) {
         return so_far.out.ends_with("(y/n)? ");
       }});
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_EQ(result.out, expected::kQuestions.substr(0, expected::kQuestions.find("(y/n)? ") + 7));
  EXPECT_EQ(machine.FloppyFolder(), kOldFloppy);
}

TEST(Interruptions, TwoInvocationsOnOneFloppyLeaveOneCompletePair) {
  SKIP_ON(Platform::kDos, "DOS cannot lock a folder: two DOS machines on one floppy folder is theirs to avoid");
  Machine machine;
  machine.dir().Write("c/AUTOEXEC.BAT", LongStartupFile() + "lh c:\\dos\\mscdex.exe\r\n");
  const char* answers[] = {"n\nn\n2\n", "y\ny\n2\n"};
  FloppyEntries alone[2];
  for (int i = 0; i < 2; ++i) {
    fs::remove_all(machine.Path("a"));
    machine.dir().Folder("a");
    ASSERT_EQ(machine.Run(answers[i]).status, 0);
    alone[i] = machine.FloppyFolder();
  }
  ASSERT_NE(alone[0], alone[1]);
  for (int round = 0; round < 3; ++round) {
    ProcessResult results[2];
    std::thread other([&] { results[1] = machine.Run(answers[1]); });
    results[0] = machine.Run(answers[0]);
    other.join();
    const std::string waiting =
        "startwright: waiting for another startwright to finish with drive A: (" +
        AsProgramSeesIt(machine.Path("a")) + ")\n";
    for (const ProcessResult& result : results) {
      EXPECT_EQ(result.status, 0);
      EXPECT_TRUE(result.err.empty() || result.err == waiting) << result.err;
    }
    FloppyEntries floppy = machine.FloppyFolder();
    EXPECT_TRUE(floppy == alone[0] || floppy == alone[1]) << "round " << round;
  }
}

}  // namespace
