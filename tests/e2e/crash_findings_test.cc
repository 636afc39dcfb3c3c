// Runs cut short, failing, racing one another or meeting users' files at
// the points where the program once went wrong, each as a user meets it on
// a floppy folder or image: a "done" whose write may not have reached the
// disk, a signal after the last rename, errors that persist, locks that
// cannot be held, users' files and links at the record's names, the
// record's size, the order of the reports, and images whose file system
// a cut rename or another program left odd.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include "builder/file_sum.h"
#include "builder/record_format.h"
#include "expected_console.h"
#include "floppy_bytes.h"
#include "image_machine.h"
#include "test_machine.h"
#include "textio/checksum.h"
#include "waiting_line.h"

namespace {

namespace fs = std::filesystem;
using expected::kQuestions;
using expected::kWritingBoth;
using expected::kWritingStartup;

const std::string kWritten = kQuestions + kWritingBoth;
const std::string kNotTaken = kQuestions + kWritingStartup + expected::OpenError("a:\\autoexec.bat");

// The names the program gives its own files on drive A, upper-case.
bool IsProgramsName(const std::string& name) {
  static const std::regex own(R"(STARTWR(\.RE[C_]|[12]\.(NEW|OLD|N\d\d|O\d\d)))");
  return std::regex_match(name, own);
}

// Drive A's entries, the program's own files apart from the others.
struct SortedOut {
  FloppyEntries others;
  FloppyEntries own;
};

SortedOut SortOut(const FloppyEntries& floppy) {
  SortedOut sorted;
  for (const auto& [name, contents] : floppy) {
    (IsProgramsName(name) ? sorted.own : sorted.others)[name] = contents;
  }
  return sorted;
}

std::string Listed(const FloppyEntries& floppy) {
  std::string listed;
  for (const auto& [name, contents] : floppy) {
    listed += "\n  " + name + ": " + testing::PrintToString(contents.substr(0, 60));
  }
  return listed;
}

// Whether every file of `pair` is on the drive, at its own name or at one
// of the program's.
bool HoldsWhole(const FloppyEntries& floppy, const FloppyEntries& pair) {
  for (const auto& [name, contents] : pair) {
    bool found = false;
    for (const auto& [at, held] : floppy) {
      found = found || (held == contents && (at == name || IsProgramsName(at)));
    }
    if (!found) return false;
  }
  return true;
}

// What a run cut short by a signal, or by a failure it reported, leaves:
// one whole pair of boot files at their names, the user's file beside, and
// nothing else but the program's own files.
void ExpectOnePairStands(const FloppyEntries& floppy) {
  const FloppyEntries& others = SortOut(floppy).others;
  EXPECT_TRUE(others == kOldFloppy || others == kNewFloppy) << "drive A holds" << Listed(floppy);
}

// What a run killed before one of its renames leaves, where the kill may
// come between the two boot files' swaps or a boot file's two renames: one
// pair whole on the drive, each of its files at its own name or at one of
// the program's (where the next run puts it back or forward from), the
// user's file beside, and nothing else.
void ExpectOnePairWhole(const FloppyEntries& floppy) {
  FloppyEntries users = SortOut(floppy).others;
  users.erase("AUTOEXEC.BAT");
  users.erase("CONFIG.SYS");
  EXPECT_EQ(users, (FloppyEntries{{"GAMES.TXT", "mine\r\n"}})) << "drive A holds" << Listed(floppy);
  const auto pair = [](const FloppyEntries& all) {
    return FloppyEntries{{"AUTOEXEC.BAT", all.at("AUTOEXEC.BAT")}, {"CONFIG.SYS", all.at("CONFIG.SYS")}};
  };
  EXPECT_TRUE(HoldsWhole(floppy, pair(kOldFloppy)) || HoldsWhole(floppy, pair(kNewFloppy)))
      << "drive A holds" << Listed(floppy);
}

// A plain run after a cut one finishes what that left and writes its pair.
void ExpectPlainRunWritesTheNewPair(const Machine& machine) {
  ProcessResult next = machine.Run(kAnswers);
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(next.out, kWritten);
  EXPECT_EQ(machine.FloppyFolder(), kNewFloppy) << "drive A holds" << Listed(machine.FloppyFolder());
}

// The program under test run by strace with each of `injections` (as
// -e inject= takes them), on `machine`'s drives.
ProcessResult RunInjected(const Machine& machine, const std::vector<std::string>& injections,
                          std::vector<std::string> options = {}) {
  options.insert(options.end(), {"-f", "-qq", "-o", "/dev/null"});
  for (const std::string& injection : injections) options.insert(options.end(), {"-e", "inject=" + injection});
  return RunTraced(options, machine.Arguments(), kAnswers);
}

// strace options that narrow the traced calls to those on drive A's
// folder, its boot files and the program's files there.
std::vector<std::string> OnDriveA(const Machine& machine) {
  std::vector<std::string> options = {"-P", machine.Path("a")};
  for (const char* name : {"AUTOEXEC.BAT", "config.sys", "STARTWR.REC", "STARTWR.RE_", "STARTWR1.NEW",
                           "STARTWR2.NEW", "STARTWR1.OLD", "STARTWR2.OLD"}) {
    options.insert(options.end(), {"-P", machine.Path("a") + "/" + name});
  }
  return options;
}

int CountOf(const std::vector<std::string>& calls, const std::string& name) {
  int count = 0;
  for (const std::string& call : calls) count += call.starts_with(name + "(");
  return count;
}

// The number (from 1) among the calls of `name` of the first whose line
// holds `text`; 0 where none does.
int NumberOf(const std::vector<std::string>& calls, const std::string& name, const std::string& text) {
  int number = 0;
  for (const std::string& call : calls) {
    if (!call.starts_with(name + "(")) continue;
    ++number;
    if (call.find(text) != std::string::npos) return number;
  }
  return 0;
}

// The number (from 1) of the last rename that gives a file `name` on
// drive A: 0 where none does.
int LastRenameTo(const Machine& machine, const std::vector<std::string>& calls, const std::string& name) {
  const std::string target = "AT_FDCWD, \"" + machine.Path("a") + "/" + name + "\", RENAME_NOREPLACE)";
  int number = 0, last = 0;
  for (const std::string& call : calls) {
    if (!call.starts_with("renameat2(")) continue;
    ++number;
    if (call.find(target) != std::string::npos) last = number;
  }
  return last;
}

TEST(CrashFindings, AnUnsureDoneNeverLeadsToAnUndo) {
  if (std::string why = WhyCannotTrace(); !why.empty()) GTEST_SKIP() << why;
  Machine machine;
  machine.WriteOldFloppy();
  const std::vector<std::string> calls = CallsMade({"write", "renameat2", "fsync"}, machine.Arguments(), kAnswers);
  // For each write, the renames made before it.
  std::vector<int> renames_before;
  int renames = 0;
  for (const std::string& call : calls) {
    if (call.starts_with("write(")) renames_before.push_back(renames);
    renames += call.starts_with("renameat2(");
  }
  const int done_write = NumberOf(calls, "write", "phase done");
  ASSERT_GT(done_write, 0) << "no write of \"done\" in the run";
  int killed_after_done = 0;
  for (int n = 1; n <= static_cast<int>(renames_before.size()); ++n) {
    // No kill (m = 0), then a kill at each rename after the signal until
    // the run makes no more.
    for (int m = 0;; m = m == 0 ? renames_before[n - 1] + 1 : m + 1) {
      SCOPED_TRACE("SIGINT at write " + std::to_string(n) + " of " + std::to_string(renames_before.size()) +
                   (m ? ", SIGKILL at renameat2 " + std::to_string(m) : ""));
      machine.WriteOldFloppy();
      std::vector<std::string> injections = {"write:signal=INT:when=" + std::to_string(n)};
      if (m > 0) injections.push_back("renameat2:signal=KILL:when=" + std::to_string(m));
      const ProcessResult cut = RunInjected(machine, injections);
      const FloppyEntries floppy = machine.FloppyFolder();
      if (cut.signal == SIGKILL) {
        ExpectOnePairWhole(floppy);
      } else {
        EXPECT_EQ(cut.signal, SIGINT) << "status " << cut.status << ": " << cut.err;
        ExpectOnePairStands(floppy);
      }
      // From the write of "done" on, the new pair stands whatever cuts the run.
      if (n >= done_write) {
        EXPECT_EQ(SortOut(floppy).others, kNewFloppy) << "drive A holds" << Listed(floppy);
        killed_after_done += cut.signal == SIGKILL;
      }
      ExpectPlainRunWritesTheNewPair(machine);
      if (testing::Test::HasFailure()) return;  // one cut shown in full, not all of them
      if (m > 0 && cut.signal != SIGKILL) break;
    }
  }
  EXPECT_GT(killed_after_done, 0) << "no kill came in the cleanup after \"done\"";

  // Every commit from the Nth on fails: that of "done" too, where the
  // write of "done" may have reached the disk.
  const int fsyncs = CountOf(calls, "fsync");
  int done_fsync = 0;
  for (int writes = 0, commits = 0; const std::string& call : calls) {
    writes += call.starts_with("write(");
    commits += call.starts_with("fsync(");
    if (done_fsync == 0 && writes >= done_write && call.starts_with("fsync(")) done_fsync = commits;
  }
  ASSERT_GT(done_fsync, 0) << "\"done\" was never committed";
  for (int n = 1; n <= fsyncs; ++n) {
    SCOPED_TRACE("every fsync from number " + std::to_string(n) + " of " + std::to_string(fsyncs) + " fails");
    machine.WriteOldFloppy();
    const ProcessResult failed = RunInjected(machine, {"fsync:error=EIO:when=" + std::to_string(n) + "+"});
    EXPECT_EQ(failed.signal, 0);
    EXPECT_TRUE(failed.status == 0 || failed.status == 255) << failed.status;
    ExpectOnePairStands(machine.FloppyFolder());
    EXPECT_EQ(SortOut(machine.FloppyFolder()).others, n >= done_fsync ? kNewFloppy : kOldFloppy)
        << "drive A holds" << Listed(machine.FloppyFolder());
    ExpectPlainRunWritesTheNewPair(machine);
    if (testing::Test::HasFailure()) return;
  }
}

TEST(CrashFindings, ASignalAfterTheLastRenameEndsWithTheNewPair) {
  if (std::string why = WhyCannotTrace(); !why.empty()) GTEST_SKIP() << why;
  Machine machine;
  machine.WriteOldFloppy();
  const int last = LastRenameTo(machine, CallsMade({"renameat2"}, machine.Arguments(), kAnswers), "config.sys");
  ASSERT_GT(last, 0) << "no rename gave config.sys its name";
  machine.WriteOldFloppy();
  const ProcessResult cut = RunInjected(machine, {"renameat2:signal=INT:when=" + std::to_string(last)});
  EXPECT_EQ(cut.signal, SIGINT) << "status " << cut.status << ": " << cut.err;
  EXPECT_EQ(cut.out, kWritten);
  EXPECT_EQ(cut.err, "");
  EXPECT_EQ(machine.FloppyFolder(), kNewFloppy) << "drive A holds" << Listed(machine.FloppyFolder());
}

TEST(CrashFindings, ErrorsThatPersistLeaveOneWholePairAndNameWhatIsLeft) {
  if (std::string why = WhyCannotTrace(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* call;
    const char* error;
  } cases[] = {{"fsync", "EIO"}, {"write", "ENOSPC"}, {"renameat2", "EIO"}, {"unlinkat", "EIO"}};
  Machine machine;
  machine.WriteOldFloppy();
  // Only the calls on drive A fail: the console and standard error, which
  // tell the user what is left, stay.
  const std::vector<std::string> on_drive_a = OnDriveA(machine);
  const std::vector<std::string> calls =
      CallsMade({"fsync", "write", "renameat2", "unlinkat"}, machine.Arguments(), kAnswers, on_drive_a);
  for (const Case& c : cases) {
    const int count = CountOf(calls, c.call);
    ASSERT_GT(count, 0) << "the run made no " << c.call << " on drive A";
    for (int n = 1; n <= count; ++n) {
      SCOPED_TRACE(std::string("every ") + c.call + " on drive A from number " + std::to_string(n) + " of " +
                   std::to_string(count) + " fails with " + c.error);
      machine.WriteOldFloppy();
      const ProcessResult failed = RunInjected(
          machine, {std::string(c.call) + ":error=" + c.error + ":when=" + std::to_string(n) + "+"}, on_drive_a);
      const SortedOut floppy = SortOut(machine.FloppyFolder());
      if (failed.status == 255 && std::string(c.call) == "renameat2") {
        // Where no file can be renamed any more, not even back, the old
        // pair is whole at its names and the program's, which the next
        // run puts right, and each of the program's is named.
        ExpectOnePairWhole(machine.FloppyFolder());
      } else if (failed.status == 255) {
        EXPECT_TRUE(floppy.others == kOldFloppy) << "exit 255, and drive A holds" << Listed(machine.FloppyFolder());
      } else {
        EXPECT_EQ(failed.status, 0) << "signal " << failed.signal << ": " << failed.err;
        EXPECT_TRUE(floppy.others == kNewFloppy) << "exit 0, and drive A holds" << Listed(machine.FloppyFolder());
      }
      for (const auto& [name, contents] : floppy.own) {
        EXPECT_NE(Machine::UpperCase(failed.err).find(name), std::string::npos)
            << name << " is left, and standard error does not name it: " << failed.err;
      }
      ExpectPlainRunWritesTheNewPair(machine);
    }
  }
}

TEST(CrashFindings, AnImageWhoseLockCannotBeHeldIsRefused) {
  if (std::string why = WhyCannotTrace(); !why.empty()) GTEST_SKIP() << why;
  SKIP_UNLESS_MADE(ImageLayout::Floppy(1440));
  Machine machine;
  const DiskImage image(machine.Path("a.img"), ImageLayout::Floppy(1440));
  image.Put("AUTOEXEC.BAT", "old autoexec\r\n");
  image.Put("CONFIG.SYS", "old config\r\n");
  const std::string bytes = image.Bytes();
  const std::vector<std::string> arguments = {"--drive", "c=" + machine.Path("c"), "--drive",
                                              "a=" + image.path().string(), "--data", machine.Path("data")};
  const ProcessResult result =
      RunTraced({"-f", "-qq", "-o", "/dev/null", "-e", "inject=flock:error=ENOLCK"}, arguments, kAnswers);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "startwright: drive A: " + image.path().string() +
                            " cannot be locked (No locks available); two runs on it at once would damage it\n");
  EXPECT_TRUE(image.Bytes() == bytes) << "the image changed";
}

// A record of a run that got to "done", naming STARTWR1.OLD as the old
// start-up file it kept.
std::string RecordOfADoneRun() {
  builder::RecordSlot slot;
  slot.phase = builder::Phase::kDone;
  slot.files[0] = {"AUTOEXEC.BAT", true, "STARTWR1.NEW", "STARTWR1.OLD", {}, {}};
  slot.files[1] = {"config.sys", true, "STARTWR2.NEW", "STARTWR2.OLD", {}, {}};
  const std::string bytes = builder::EncodeNewRecord(slot);
  EXPECT_EQ(builder::DecodeRecord(bytes).kind, builder::RecordKind::kValid);
  return bytes;
}

TEST(CrashFindings, UsersFilesAndLinksAtTheRecordsNamesAreLeftAlone) {
  enum class Kind { kFile, kLinkToRecord, kDanglingLink };
  struct Case {
    const char* what;
    const char* name;
    Kind kind;
    std::string contents;  // of the file
  } cases[] = {
      {"an empty file", "STARTWR.REC", Kind::kFile, ""},
      {"a prefix of the record's first line", "STARTWR.REC", Kind::kFile, "STARTWRIGHT REP"},
      {"the record's first line and the user's text", "STARTWR.REC", Kind::kFile,
       "STARTWRIGHT REPLACEMENT RECORD\r\nmy notes\r\n"},
      {"a link to a record elsewhere", "STARTWR.REC", Kind::kLinkToRecord, ""},
      {"a dangling link", "STARTWR.REC", Kind::kDanglingLink, ""},
      {"a link to a record elsewhere", "STARTWR.RE_", Kind::kLinkToRecord, ""},
      {"a dangling link", "STARTWR.RE_", Kind::kDanglingLink, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " at " + c.name);
    // Wine shows a link as what it leads to; DOS has no links.
    if (c.kind != Kind::kFile && TestedPlatform() != Platform::kPosix) continue;
    Machine machine;
    machine.WriteOldFloppy();
    const fs::path at = machine.Path("a") + "/" + c.name;
    switch (c.kind) {
      case Kind::kFile: machine.dir().Write(std::string("a/") + c.name, c.contents); break;
      case Kind::kLinkToRecord:
        machine.dir().Write("a/STARTWR1.OLD", "mine, kept by hand\r\n");
        fs::create_symlink(machine.dir().Write("elsewhere/STARTWR.REC", RecordOfADoneRun()), at);
        break;
      case Kind::kDanglingLink: fs::create_symlink(machine.Path("nowhere/STARTWR.REC"), at); break;
    }
    const FloppyEntries before = machine.FloppyFolder();
    const ProcessResult result = machine.Run(kAnswers);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, kNotTaken);
    EXPECT_EQ(machine.FloppyFolder(), before);
    if (TestedPlatform() != Platform::kPosix) continue;  // their paths are their own
    EXPECT_EQ(result.err, c.kind == Kind::kFile
                              ? "startwright: cannot create a:\\STARTWR.REC (" + at.string() +
                                    "): not a startwright record; rename or remove it\n"
                              : std::string("startwright: a:\\") + c.name +
                                    " is a symbolic link; not followed: remove it\n");
  }
}

TEST(CrashFindings, TheRecordIsTwoWholeSectors) {
  if (std::string why = WhyCannotTrace(); !why.empty()) GTEST_SKIP() << why;
  Machine machine;
  machine.WriteOldFloppy();
  const int first_swap = NumberOf(CallsMade({"renameat2"}, machine.Arguments(), kAnswers), "renameat2",
                                  "\"" + machine.Path("a") + "/STARTWR1.NEW\", AT_FDCWD");
  ASSERT_GT(first_swap, 0) << "STARTWR1.NEW was never renamed";
  machine.WriteOldFloppy();
  const ProcessResult cut = RunInjected(machine, {"renameat2:signal=KILL:when=" + std::to_string(first_swap)});
  ASSERT_EQ(cut.signal, SIGKILL) << cut.err;
  const std::string record = ReadWholeFile(machine.Path("a/STARTWR.REC"));
  ASSERT_EQ(record.size(), builder::kRecordBytes);
  for (std::size_t half = 0; half < 2; ++half) {
    EXPECT_TRUE(record.substr(half * builder::kSlotBytes).starts_with(builder::kRecordMagic)) << half;
  }
  EXPECT_EQ(builder::DecodeRecord(record).slot.phase, builder::Phase::kSwapping);
}

TEST(CrashFindings, WhereNoRunCanLockTheFolderManyRunsAtOnceLeaveOneRunsPair) {
  if (std::string why = WhyCannotTrace(); !why.empty()) GTEST_SKIP() << why;
  Machine machine;
  const char* answers[] = {"n\nn\n2\n", "y\ny\n5\n"};
  FloppyEntries alone[2];
  for (int i = 0; i < 2; ++i) {
    machine.WriteOldFloppy();
    ASSERT_EQ(machine.Run(answers[i]).status, 0);
    alone[i] = machine.FloppyFolder();
  }
  ASSERT_NE(alone[0], alone[1]);
  for (int runs : {2, 4, 8, 16}) {
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(std::to_string(runs) + " runs at once, round " + std::to_string(round));
      machine.WriteOldFloppy();
      std::vector<ProcessResult> results(runs);
      std::vector<std::thread> threads;
      for (int i = 0; i < runs; ++i) {
        threads.emplace_back([&, i] {
          results[i] = RunTraced({"-f", "-qq", "-o", machine.Path("strace" + std::to_string(i)), "-e",
                                  "inject=flock:error=ENOLCK"},
                                 machine.Arguments(), answers[i % 2]);
        });
      }
      for (std::thread& thread : threads) thread.join();
      for (int i = 0; i < runs; ++i) {
        EXPECT_EQ(results[i].status, 0) << "run " << i << ": " << results[i].err;
        EXPECT_TRUE(results[i].err.empty() || SaysWaitingForAnotherRun(results[i].err, machine.Path("a")))
            << "run " << i << ": " << results[i].err;
        EXPECT_NE(ReadWholeFile(machine.Path("strace" + std::to_string(i))).find("ENOLCK (No locks available) (INJECTED)"),
                  std::string::npos)
            << "run " << i << " took the lock";
        fs::remove(machine.Path("strace" + std::to_string(i)));
      }
      const FloppyEntries floppy = machine.FloppyFolder();
      EXPECT_TRUE(floppy == alone[0] || floppy == alone[1]) << "drive A holds" << Listed(floppy);
      if (testing::Test::HasFailure()) return;
    }
  }
}

TEST(CrashFindings, TheSourceIsOpenedBeforeTheFloppyIsTaken) {
  Machine machine;
  machine.WriteOldFloppy();
  machine.dir().Write("a/STARTWR.REC", "my own notes\r\n");
  fs::remove(machine.Path("c/AUTOEXEC.BAT"));
  const FloppyEntries before = machine.FloppyFolder();
  const ProcessResult result = machine.Run(kAnswers);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out, kQuestions + kWritingStartup + expected::OpenError("c:\\autoexec.bat"));
  EXPECT_EQ(result.err.find("STARTWR.REC"), std::string::npos) << result.err;
  EXPECT_EQ(machine.FloppyFolder(), before);
}

// The host builds read and write an image with their own FAT code, which
// checks it before the first write; the DOS build leaves the image to
// DOS's, as DOSBox has it, and is checked on images only where it must
// stop by itself (the cut rename below).
#define SKIP_UNLESS_HOST_IMAGES()                                                   \
  do {                                                                              \
    SKIP_ON(Platform::kDos, "the DOS build leaves the image's file system to DOS"); \
    SKIP_UNLESS_MADE(MachineDisk());                                                \
  } while (0)

const std::string kWriteRefused = kQuestions + kWritingStartup + expected::WriteError("a:\\autoexec.bat");

TEST(CrashFindings, TwoRootEntriesOfOneNameAreDamageAndNothingIsWritten) {
  SKIP_UNLESS_HOST_IMAGES();
  ImageMachine machine;
  machine.PutOldFloppy();
  machine.floppy().Put("AUTOEXEX.BAT", "another start-up file\r\n");
  std::string bytes = machine.floppy().Bytes();
  bytes.replace(floppy_bytes::EntryOf(bytes, "AUTOEXEXBAT"), 11, "AUTOEXECBAT");
  floppy_bytes::Overwrite(machine.floppy(), bytes);
  const ProcessResult result = RunProgram(machine.ImageArguments(), kAnswers);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out, kWriteRefused);
  EXPECT_NE(result.err.find("the file system in the image is damaged"), std::string::npos) << result.err;
  EXPECT_TRUE(machine.floppy().Bytes() == bytes) << "the damaged image changed";
}

TEST(CrashFindings, LostClustersBeforeAnyRunAreRefusedUntilFsckFreesThem) {
  SKIP_UNLESS_HOST_IMAGES();
  ImageMachine machine;
  machine.PutOldFloppy();
  std::string bytes = machine.floppy().Bytes();
  // A chain of three clusters far past the files, in both copies of the table.
  const unsigned chain[] = {300, 301, 302};
  for (int copy = 0; copy < 2; ++copy) {
    for (std::size_t at = 0; at < 3; ++at) {
      ASSERT_EQ(floppy_bytes::FatEntry(bytes, chain[at], copy), 0u) << chain[at] << " is in use";
      floppy_bytes::SetFat(bytes, chain[at], at + 1 < 3 ? chain[at + 1] : 0xFFF, copy);
    }
  }
  floppy_bytes::Overwrite(machine.floppy(), bytes);
  ASSERT_NE(machine.floppy().Problems(), "") << "fsck.fat finds no lost clusters";
  const ProcessResult refused = RunProgram(machine.ImageArguments(), kAnswers);
  EXPECT_EQ(refused.status, 255);
  EXPECT_EQ(refused.out, kWriteRefused);
  EXPECT_NE(refused.err.find("clusters in use that no file holds"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("fsck.fat -a"), std::string::npos) << refused.err;
  EXPECT_TRUE(machine.floppy().Bytes() == bytes) << "the image changed";
  RunProcess(FindTool("fsck.fat"), {"-a", machine.floppy().path().string()}, "");
  ASSERT_EQ(machine.floppy().Problems(), "");
  const Floppy before = machine.floppy().Files();  // with what fsck.fat made of the chain
  const ProcessResult mended = RunProgram(machine.ImageArguments(), kAnswers);
  EXPECT_EQ(mended.status, 0) << mended.err;
  EXPECT_EQ(mended.out, kWritten);
  ExpectCleanWithBootFiles(machine.floppy(), before);
}

builder::FileSum SumOf(const std::string& bytes) {
  textio::StreamSum sum;
  sum.Add(bytes);
  return {bytes.size(), sum.value()};
}

const std::string kOldStartup = "old start-up file\r\n", kOldSystem = "old system file\r\n";
const std::string kNewStartup = "new start-up file\r\n", kNewSystem = "new system file\r\n";

// Puts on `floppy` what a run on DOS cut in the first boot file's swap
// leaves, where DOSBox renames on an image by adding the new entry before
// it removes the old one: the old start-up file aside at STARTWR1.OLD, the
// new one under both AUTOEXEC.BAT and STARTWR1.NEW (one chain), the new
// system file at STARTWR2.NEW beside the old CONFIG.SYS, and the record,
// from DOS (no owner), in phase "swapping 0" with the files' sums. Gives
// the image's bytes.
std::string PutRenameCutBetweenItsEntries(const DiskImage& floppy) {
  floppy.Put("STARTWR1.OLD", kOldStartup);
  floppy.Put("STARTWR1.NEW", kNewStartup);
  floppy.Put("STARTWR2.NEW", kNewSystem);
  floppy.Put("CONFIG.SYS", kOldSystem);
  builder::RecordSlot slot;
  slot.phase = builder::Phase::kSwapping;
  slot.swapped = 0;
  slot.summed = true;
  slot.files[0] = {"AUTOEXEC.BAT", true, "STARTWR1.NEW", "STARTWR1.OLD", SumOf(kNewStartup), SumOf(kOldStartup)};
  slot.files[1] = {"CONFIG.SYS", true, "STARTWR2.NEW", "STARTWR2.OLD", SumOf(kNewSystem), SumOf(kOldSystem)};
  const std::string record = builder::EncodeNewRecord(slot);
  EXPECT_EQ(builder::DecodeRecord(record).kind, builder::RecordKind::kValid);
  floppy.Put("STARTWR.REC", record);
  std::string bytes = floppy.Bytes();
  const std::size_t twin = floppy_bytes::FreeEntry(bytes);
  bytes.replace(twin, floppy_bytes::kEntryBytes,
                bytes.substr(floppy_bytes::EntryOf(bytes, "STARTWR1NEW"), floppy_bytes::kEntryBytes));
  bytes.replace(twin, 11, "AUTOEXECBAT");
  floppy_bytes::Overwrite(floppy, bytes);
  return bytes;
}

TEST(CrashFindings, ARenameCutBetweenItsTwoDirectoryWritesIsMendedOnTheHostAndStopsDos) {
  SKIP_UNLESS_MADE(MachineDisk());
  ImageMachine machine;
  Outcome wanted;
  if (TestedPlatform() != Platform::kDos) {
    wanted = machine.RunOnFolders(kAnswers);
    ASSERT_EQ(wanted.status, 0) << wanted.err;
  }
  const DiskImage& floppy = machine.floppy();
  machine.PutSystemFile();
  const std::string cut = PutRenameCutBetweenItsEntries(floppy);
  ASSERT_EQ(floppy.Files().at("AUTOEXEC.BAT"), kNewStartup);
  ASSERT_NE(floppy.Problems(), "") << "fsck.fat finds no shared clusters";
  // Drive C a folder, which the DOS runner mounts too.
  const std::vector<std::string> arguments = {"--drive", "c=" + machine.Path("c"), "--drive",
                                              "a=" + floppy.path().string(), "--data", machine.Path("data")};
  if (TestedPlatform() == Platform::kDos) {
    // DOS cannot tell that the two names are one file: nothing is touched.
    const ProcessResult result = RunProgram(arguments, kAnswers);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, kNotTaken);
    EXPECT_TRUE(floppy.Bytes() == cut) << "the image changed";
    if (!result.err.empty()) {  // where the runner passes it on
      EXPECT_EQ(result.err,
                "startwright: a:\\AUTOEXEC.BAT and a:\\STARTWR1.NEW share their clusters (a rename was cut "
                "short): run the host startwright on the image, or chkdsk /f\n");
    }
    return;
  }
  const Floppy old_pair = {{"AUTOEXEC.BAT", kOldStartup}, {"CONFIG.SYS", kOldSystem}, {"IO.SYS", "system\r\n"}};
  const Floppy new_pair = {{"AUTOEXEC.BAT", wanted.floppy.at("AUTOEXEC.BAT")},
                           {"CONFIG.SYS", wanted.floppy.at("CONFIG.SYS")},
                           {"IO.SYS", "system\r\n"}};
  {
    // A run that fails once it has taken the floppy shows what it
    // finished: STARTWR1.NEW's name dropped, the old pair back.
    SCOPED_TRACE("a run without boot.dat");
    fs::rename(machine.Path("data/boot.dat"), machine.Path("boot.dat"));
    const ProcessResult result = RunProgram(arguments, kAnswers);
    fs::rename(machine.Path("boot.dat"), machine.Path("data/boot.dat"));
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(floppy.Files(), old_pair);
    EXPECT_EQ(floppy.Problems(), "");
  }
  // Then it writes its own pair.
  floppy_bytes::Overwrite(floppy, cut);
  const ProcessResult result = RunProgram(arguments, kAnswers);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, kWritten);
  EXPECT_EQ(floppy.Files(), new_pair);
  EXPECT_EQ(floppy.Problems(), "");
  if (!WhyCannotTrace().empty() || testing::Test::HasFailure()) return;
  // Killed at any write of the image, the twin's chain is never freed while
  // AUTOEXEC.BAT holds it: the next run finishes and writes its pair.
  floppy_bytes::Overwrite(floppy, cut);
  const CallCounts counts = ImageCalls(arguments, kAnswers, floppy.path().string());
  const std::string write = counts.OnlyToImage({"pwrite64", "pwritev", "pwritev2"});
  ASSERT_NE(write, "") << "the run wrote the image by no positioned write of its own";
  for (int n = 1; n <= counts.to_image.at(write); ++n) {
    SCOPED_TRACE("killed at " + write + " number " + std::to_string(n));
    floppy_bytes::Overwrite(floppy, cut);
    const ProcessResult killed =
        RunTraced({"-f", "-qq", "-o", "/dev/null", "-e", "inject=" + write + ":signal=KILL:when=" + std::to_string(n)},
                  arguments, kAnswers);
    ASSERT_EQ(killed.signal, SIGKILL) << killed.err;
    const ProcessResult next = RunProgram(arguments, kAnswers);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.out, kWritten);
    EXPECT_EQ(floppy.Files(), new_pair);
    EXPECT_EQ(floppy.Problems(), "");
    if (testing::Test::HasFailure()) return;
  }
}

}  // namespace
