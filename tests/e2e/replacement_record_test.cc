// What a run writes on the floppy besides the boot files, and what it
// leaves alone: its record of the replacement, and users' files under the
// names a run uses, in any case.
#include <gtest/gtest.h>

#include "builder/record_format.h"
#include "expected_console.h"
#include "host/owner_mark.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;
using expected::kQuestions;
using expected::kWritingBoth;
using expected::kWritingStartup;
using Entries = std::map<std::string, std::string>;

const std::string kNotTaken = kQuestions + kWritingStartup + expected::OpenError("a:\\autoexec.bat");

void PutOnFloppy(const Machine& machine, const Entries& entries) {
  for (const auto& [name, contents] : entries) machine.dir().Write("a/" + name, contents);
}

// A record as a run that stopped at `phase` leaves it.
std::string RecordOf(const std::string& owner, builder::Phase phase,
                     const builder::ReplacedNames& startup, const builder::ReplacedNames& system) {
  builder::RecordSlot slot;
  slot.owner = owner;
  slot.phase = phase;
  slot.files = {startup, system};
  return builder::EncodeNewRecord(slot);
}

TEST(ReplacementRecord, UsersFilesUnderTheProgramsNamesAreNeverTouched) {
  SKIP_ON(Platform::kWindows, "names in several cases need a file system that keeps them apart");
  SKIP_ON(Platform::kDos, "DOSBox's folder drives show one case; its images are checked on their own");
  const Entries users = {{"startwr1.new", "mine 1\r\n"}, {"STARTWR1.NEW", "mine 2\r\n"},
                         {"Startwr2.Old", "mine 3\r\n"}, {"STARTWR2.NEW", "mine 4\r\n"},
                         {"startwr1.old", "an old autoexec, kept by hand\r\n"}};
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "a failed run" : "a run that succeeds");
    Machine machine;
    machine.WriteOldFloppy();
    PutOnFloppy(machine, users);
    if (failing) fs::remove(machine.Path("c/Config.Sys"));
    const Entries before = machine.FloppyExactly();
    ProcessResult result = machine.Run("n\nn\n2\n");
    Entries expected = before;
    if (!failing) {
      expected["AUTOEXEC.BAT"] = kStartupNoCdRom;
      expected["config.sys"] = kSystemNoCdRom;
    }
    EXPECT_EQ(result.status, failing ? 255 : 0);
    EXPECT_EQ(machine.FloppyExactly(), expected);
    // The names the program only tries are its own business.
    EXPECT_EQ(result.err.find("STARTWR"), std::string::npos) << result.err;
  }
}

TEST(ReplacementRecord, EachCaseVariantButTheOneUsedIsLeftAsItIs) {
  SKIP_ON(Platform::kWindows, "Windows names have one case");
  SKIP_ON(Platform::kDos, "DOS names have one case");
  Machine machine;
  const Entries before = {{"autoexec.bat", "old 1\r\n"}, {"AUTOEXEC.BAT", "old 2\r\n"},
                          {"CONFIG.SYS", "old 3\r\n"},   {"Config.Sys", "old 4\r\n"}};
  PutOnFloppy(machine, before);
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kQuestions + kWritingBoth);
  // The exact spelling is used where there is one, else the first in order;
  // the new file takes the name of the one it replaces.
  Entries expected = before;
  expected["autoexec.bat"] = kStartupNoCdRom;
  expected["CONFIG.SYS"] = kSystemNoCdRom;
  EXPECT_EQ(machine.FloppyExactly(), expected);
  EXPECT_EQ(result.err, "startwright: a:\\autoexec.bat matches more than one file; using " +
                            machine.Path("a/autoexec.bat") + ", not AUTOEXEC.BAT\n" +
                            "startwright: a:\\config.sys matches more than one file; using " +
                            machine.Path("a/CONFIG.SYS") + ", not Config.Sys\n");
}

TEST(ReplacementRecord, AFileAtTheRecordsNameThatIsNoRecordStopsTheRun) {
  Machine machine;
  machine.WriteOldFloppy();
  PutOnFloppy(machine, {{"STARTWR.REC", "my own notes\r\n"}});
  const Entries before = machine.FloppyFolder();
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out, kNotTaken);
  EXPECT_EQ(machine.FloppyFolder(), before);
  if (TestedPlatform() == Platform::kPosix) {
    EXPECT_EQ(result.err, "startwright: cannot create a:\\STARTWR.REC (" +
                              machine.Path("a/STARTWR.REC") + "): not a startwright record; rename or remove it\n");
  }
}

TEST(ReplacementRecord, ARecordOfARunElsewhereIsLeftAlone) {
  SKIP_ON(Platform::kDos, "DOS takes any record from a host for another machine's as well");
  Machine machine;
  machine.WriteOldFloppy();
  const host::ProcessMark elsewhere = {"linux", "far.example.org", "b0", 4242, "17"};
  PutOnFloppy(machine, {{"STARTWR1.NEW", "half written\r\n"},
                        {"STARTWR.REC", RecordOf(host::FormatMark(elsewhere), builder::Phase::kWriting,
                                                 {"AUTOEXEC.BAT", true, "STARTWR1.NEW", "STARTWR1.OLD", {}, {}},
                                                 {"config.sys", true, "STARTWR2.NEW", "STARTWR2.OLD", {}, {}})}});
  const Entries before = machine.FloppyFolder();
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out, kNotTaken);
  EXPECT_EQ(machine.FloppyFolder(), before);
  EXPECT_EQ(result.err,
            "startwright: drive A: is in use by startwright on far.example.org (process 4242)\n");
}

TEST(ReplacementRecord, ARunCutShortOnDosIsFinishedFromItsRecord) {
  // A record without an owner comes from DOS, where its run has ended.
  struct Case {
    const char* name;
    builder::Phase phase;
    Entries left;
    Entries finished;  // before this run writes its own pair
  } cases[] = {
      {"while writing", builder::Phase::kWriting,
       {{"AUTOEXEC.BAT", "old autoexec\r\n"}, {"STARTWR1.NEW", "half\r\n"}},
       {{"AUTOEXEC.BAT", "old autoexec\r\n"}}},
      {"while swapping", builder::Phase::kSwapping,
       {{"STARTWR1.OLD", "old autoexec\r\n"}, {"STARTWR1.NEW", "new\r\n"},
        {"STARTWR2.NEW", "new\r\n"}},
       {{"AUTOEXEC.BAT", "old autoexec\r\n"}}},
      {"once both stood", builder::Phase::kDone,
       {{"AUTOEXEC.BAT", "new 1\r\n"}, {"CONFIG.SYS", "new 2\r\n"},
        {"STARTWR1.OLD", "old autoexec\r\n"}},
       {{"AUTOEXEC.BAT", "new 1\r\n"}, {"CONFIG.SYS", "new 2\r\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine machine;
    machine.WriteOldFloppy();
    fs::remove(machine.Path("a/AUTOEXEC.BAT"));
    fs::remove(machine.Path("a/config.sys"));
    PutOnFloppy(machine, c.left);
    PutOnFloppy(machine, {{"STARTWR.REC", RecordOf("", c.phase,
                                                   {"AUTOEXEC.BAT", true, "STARTWR1.NEW", "STARTWR1.OLD", {}, {}},
                                                   {"CONFIG.SYS", false, "STARTWR2.NEW", "STARTWR2.OLD", {}, {}})}});
    // This run fails once it has taken the floppy: what it finished shows.
    fs::remove(machine.Path("c/Config.Sys"));
    ProcessResult result = machine.Run("n\nn\n2\n");
    EXPECT_EQ(result.status, 255);
    Entries expected = {{"GAMES.TXT", "mine\r\n"}};
    expected.insert(c.finished.begin(), c.finished.end());
    EXPECT_EQ(machine.FloppyFolder(), expected);
  }
}

}  // namespace
