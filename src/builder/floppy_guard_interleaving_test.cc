// Two invocations on one floppy where the drive cannot be locked: the
// second starts at every file service of the first, and the record alone
// keeps them apart.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "dosfs/fake_dos_files.h"
#include "fake_run.h"

namespace builder {
namespace {

using dosfs::FakeDosFiles;
using Floppy = std::map<std::string, std::string>;  // upper-case DOS path to contents

const char kRecord[] = "A:\\STARTWR.REC";
const char kPendingRecord[] = "A:\\STARTWR.RE_";  // a record in the making


// The answers of two users, which give boot files of their own.
const char kFirstAnswers[] = "n\nn\n2\n";
const char kSecondAnswers[] = "y\ny\n5\n";

const Floppy kOldFloppy = {{"A:\\AUTOEXEC.BAT", "old autoexec\r\n"},
                           {"A:\\CONFIG.SYS", "old config\r\n"},
                           {"A:\\GAMES.TXT", "mine\r\n"}};
// A floppy the program has never written to: the boot files are new.
const Floppy kFreshFloppy = {{"A:\\GAMES.TXT", "mine\r\n"}};

void Prepare(FakeDosFiles& files, const Floppy& floppy) {
  NamedSections().InstallOn(files);
  for (const auto& [name, contents] : floppy) files.SetFile(name, contents);
  files.RefuseLocks();
}

// What one invocation does with the floppy to itself.
struct Alone {
  Floppy floppy;
  std::string console;
  int operations = 0;
};

Alone RunAlone(const Floppy& before, const char* answers) {
  FakeDosFiles files;
  Prepare(files, before);
  files.SetConsoleInput(answers);
  EXPECT_EQ(RunProgramOnFake(files), 0) << answers;
  return {files.DriveContents('A'), files.console_output(), files.operations()};
}

// What two invocations did when the inner one started at the outer one's
// `at`-th file service.
struct Interleaved {
  int outer_status = 0;
  int inner_status = 0;
  bool inner_waited = false;
  Floppy when_inner_started;
  std::string outer_console;
  std::string inner_console;
  Floppy floppy;
};

// An inner invocation that has to wait is started again once the outer one
// has ended, which is the same as going on from its wait only where the
// part of it cut off changed nothing: that is checked here. With `crash`,
// the outer one crashes at its `at`-th service, just after the inner one
// began.
Interleaved RunInterleaved(const Floppy& before, const char* outer, const char* inner, int at,
                           bool crash) {
  FakeDosFiles files;
  Prepare(files, before);
  files.SetConsoleInput(outer);
  Interleaved run;
  files.RunInsideAt(at, [&] {
    run.when_inner_started = files.DriveContents('A');
    run.inner_status = RunProgramInside(files, inner);
    run.inner_console = files.inner_console_output();
    if (run.inner_status != FakeDosFiles::kWaitedForOuter) return;
    run.inner_waited = true;
    EXPECT_EQ(run.when_inner_started.count(kRecord) + run.when_inner_started.count(kPendingRecord), 1u)
        << "it waited with no record there";
    EXPECT_EQ(files.DriveContents('A'), run.when_inner_started) << "it changed the floppy";
  });
  if (crash) files.CrashAt(at);
  run.outer_status = RunProgramOnFake(files);
  run.outer_console = files.console_output();
  if (run.inner_waited) {
    files.SetConsoleInput(inner);
    run.inner_status = RunProgramOnFake(files);
    run.inner_console = files.console_output().substr(run.outer_console.size());
  }
  run.floppy = files.DriveContents('A');
  return run;
}

struct Order {
  const char* name;
  const char* outer;
  const char* inner;
};
const Order kOrders[] = {{"second inside the first", kFirstAnswers, kSecondAnswers},
                         {"first inside the second", kSecondAnswers, kFirstAnswers}};

// Starts the inner invocation at every service of the outer one, both ways
// round.
void ExpectOnePairWhereverOneStarts(const Floppy& before) {
  for (const Order& order : kOrders) {
    const Alone outer = RunAlone(before, order.outer);
    const Alone inner = RunAlone(before, order.inner);
    ASSERT_NE(outer.floppy, inner.floppy);
    bool some_waited = false;
    bool some_ran_through = false;
    for (int at = 1; at <= outer.operations; ++at) {
      SCOPED_TRACE(std::string(order.name) + ", at service " + std::to_string(at));
      const Interleaved run = RunInterleaved(before, order.outer, order.inner, at, false);
      EXPECT_EQ(run.outer_status, 0);
      EXPECT_EQ(run.inner_status, 0);
      EXPECT_EQ(run.outer_console, outer.console);
      EXPECT_EQ(run.inner_console, inner.console);
      // The one that took the floppy last leaves its pair.
      const bool inner_last = run.inner_waited || run.when_inner_started == outer.floppy;
      EXPECT_EQ(run.floppy, inner_last ? inner.floppy : outer.floppy);
      (run.inner_waited ? some_waited : some_ran_through) = true;
    }
    EXPECT_TRUE(some_waited && some_ran_through) << order.name;
  }
}

TEST(FloppyGuardInterleaving, AnInvocationStartedAnywhereInAnotherLeavesOnePair) {
  ExpectOnePairWhereverOneStarts(kOldFloppy);
}

// The boot files the inner invocation makes stand where the outer one
// found none.
TEST(FloppyGuardInterleaving, BootFilesMadeMeanwhileOnAFreshFloppyAreReplaced) {
  ExpectOnePairWhereverOneStarts(kFreshFloppy);
}

TEST(FloppyGuardInterleaving, AnInvocationFinishesWhatACrashedOneLeftAndWritesItsPair) {
  for (const Floppy& before : {kOldFloppy, kFreshFloppy}) {
    for (const Order& order : kOrders) {
      const Alone outer = RunAlone(before, order.outer);
      const Alone inner = RunAlone(before, order.inner);
      bool some_finished = false;
      for (int at = 1; at <= outer.operations; ++at) {
        SCOPED_TRACE(std::string(order.name) + ", crashed at service " + std::to_string(at) +
                     (before == kOldFloppy ? " of an old floppy" : " of a fresh floppy"));
        const Interleaved run = RunInterleaved(before, order.outer, order.inner, at, true);
        EXPECT_EQ(run.outer_status, FakeDosFiles::kCrashed);
        EXPECT_EQ(run.inner_status, 0);
        EXPECT_EQ(run.inner_console, inner.console);
        EXPECT_EQ(run.floppy, inner.floppy);
        some_finished = some_finished || run.inner_waited;
      }
      EXPECT_TRUE(some_finished) << order.name;
    }
  }
}

}  // namespace
}  // namespace builder
