// An invocation stopped from outside, and two invocations on one floppy at
// once: the floppy always ends with one complete pair of boot files, the
// old one or a new one, and none of the program's temporary files.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "expected_console.h"
#include "test_machine.h"
#include "waiting_line.h"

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
    for (const ProcessResult& result : results) {
      EXPECT_EQ(result.status, 0);
      EXPECT_TRUE(result.err.empty() ||
                  SaysWaitingForAnotherRun(result.err, AsProgramSeesIt(machine.Path("a"))))
          << result.err;
    }
    FloppyEntries floppy = machine.FloppyFolder();
    EXPECT_TRUE(floppy == alone[0] || floppy == alone[1]) << "round " << round;
  }
}

// Where `name` is found on the search path, or empty.
std::string OnSearchPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string program = (folder.empty() ? "." : folder) + "/" + name;
    if (::access(program.c_str(), X_OK) == 0) return program;
  }
  return "";
}

// The program under test, run by strace.
class Traced {
 public:
  Traced() {
    const char* chosen = std::getenv("STARTWRIGHT_TEST_PROGRAM");
    program_ = chosen ? chosen : STARTWRIGHT_BINARY;
    strace_ = OnSearchPath("strace");
    if (strace_.empty()) {
      unusable_ = "strace is not installed: it is what refuses the drive locks";
    } else if (ProcessResult probe = Run({"-o", "/dev/null"}, {"--version"}, ""); probe.status != 0) {
      unusable_ = "strace cannot trace a program here: " + probe.err;
    }
  }
  // Why strace cannot be used here, or empty.
  const std::string& unusable() const { return unusable_; }

  // Runs the program with `arguments`, strace with `options`.
  ProcessResult Run(std::vector<std::string> options, const std::vector<std::string>& arguments,
                    const std::string& input) const {
#ifdef STARTWRIGHT_SANITIZED
    // LeakSanitizer cannot run under a tracer; the sanitizers' other checks can.
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.insert(options.end(),
                   {"-E", std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"});
#endif
    options.push_back(program_);
    options.insert(options.end(), arguments.begin(), arguments.end());
    return RunProcess(strace_, options, input);
  }

 private:
  std::string program_;
  std::string strace_;
  std::string unusable_;
};

// The names and sizes of the entries: their contents are too long to show.
std::string Listed(const FloppyEntries& entries) {
  std::string listed;
  for (const auto& [name, contents] : entries) {
    listed += name + " (" + std::to_string(contents.size()) + " bytes) ";
  }
  return listed;
}

// Two runs where every flock fails, as where the drive cannot be locked,
// each logging its system calls to "strace0" or "strace1": the second
// starts once the first has made its record. False when the first ended
// before its record was seen.
bool RunOneDuringTheOther(const Machine& machine, const Traced& traced, const char* answers[2],
                          ProcessResult results[2]) {
  const std::vector<std::string> arguments = {"--drive", "c=" + machine.Path("c"), "--drive",
                                              "A=" + machine.Path("a"), "--data",
                                              machine.Path("data")};
  auto run = [&](int i, std::vector<std::string> slowed) {
    slowed.insert(slowed.end(), {"-f", "-o", machine.Path("strace" + std::to_string(i)), "-e",
                                 "inject=flock:error=ENOLCK"});
    results[i] = traced.Run(slowed, arguments, answers[i]);
  };
  std::atomic<bool> first_ended = false;
  std::thread first([&] {
    // A run takes a fifth of a second; with each of its reads slowed by two
    // milliseconds it takes nearly two, long enough for the second to find
    // it part-way even on a busy machine.
    run(0, {"-e", "inject=read:delay_exit=2000"});
    first_ended = true;
  });
  const fs::path record = machine.Path("a") + "/STARTWR.REC";
  while (!fs::exists(record) && !first_ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool overlapped = !first_ended;
  if (overlapped) run(1, {});
  first.join();
  return overlapped;
}

TEST(Interruptions, WhereTheDriveCannotBeLockedTheRecordKeepsTwoInvocationsApart) {
  if (TestedPlatform() != Platform::kPosix) {
    GTEST_SKIP() << PlatformName(TestedPlatform())
                 << ": its drive locks cannot be refused from outside (strace runs POSIX programs)";
  }
  const Traced traced;
  if (!traced.unusable().empty()) GTEST_SKIP() << traced.unusable();
  Machine machine;
  machine.dir().Write("c/AUTOEXEC.BAT", LongStartupFile() + "lh c:\\dos\\mscdex.exe\r\n");
  const char* answers[] = {"n\nn\n2\n", "y\ny\n2\n"};
  ProcessResult alone[2];
  FloppyEntries written[2];
  for (int i = 0; i < 2; ++i) {
    machine.WriteOldFloppy();
    alone[i] = machine.Run(answers[i]);
    ASSERT_EQ(alone[i].status, 0);
    written[i] = machine.FloppyFolder();
  }
  ASSERT_TRUE(written[0] != written[1]);
  machine.WriteOldFloppy();
  ProcessResult results[2];
  ASSERT_TRUE(RunOneDuringTheOther(machine, traced, answers, results))
      << "the first run ended before its record was seen: " << results[0].err;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(results[i].status, 0) << i;
    EXPECT_EQ(results[i].out, alone[i].out) << i;
    EXPECT_NE(ReadWholeFile(machine.Path("strace" + std::to_string(i)))
                  .find("ENOLCK (No locks available) (INJECTED)"),
              std::string::npos)
        << "run " << i << " took the drive lock";
  }
  EXPECT_EQ(results[0].err, "");
  EXPECT_TRUE(SaysWaitingForAnotherRun(results[1].err, AsProgramSeesIt(machine.Path("a"))))
      << results[1].err;
  // The second waits for the first, then writes its own pair over it.
  const FloppyEntries floppy = machine.FloppyFolder();
  EXPECT_TRUE(floppy == written[1]) << "the floppy holds " << Listed(floppy) << ", not "
                                    << Listed(written[1]);
}

}  // namespace
