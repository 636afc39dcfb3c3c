#include "builder/floppy_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "builder/boot_files.h"
#include "builder/record_format.h"
#include "builder/replacement_record.h"
#include "dosfs/fake_dos_files.h"
#include "fake_run.h"
#include "textio/checksum.h"
#include "textio/number_text.h"
#include "textio/reports.h"

namespace builder {
namespace {

using dosfs::FakeDosFiles;
using Floppy = std::map<std::string, std::string>;  // upper-case DOS path to contents

void SetFloppy(FakeDosFiles& files, const Floppy& floppy) {
  for (const auto& [name, contents] : floppy) files.SetFile(name, contents);
}

const Floppy kOld = {{"A:\\AUTOEXEC.BAT", "old autoexec"}, {"A:\\CONFIG.SYS", "old config"},
                     {"A:\\README.TXT", "not ours"}};
// Users' files at the names the program would pick first, and leftovers of
// earlier versions that no record names.
const Floppy kCrowded = {{"A:\\AUTOEXEC.BAT", "old autoexec"}, {"A:\\CONFIG.SYS", "old config"},
                         {"A:\\STARTWR1.NEW", "mine 1"},       {"A:\\STARTWR2.OLD", "mine 2"},
                         {"A:\\STARTWR1.N01", "mine 3"},       {"A:\\STARTWR2.NEW", "mine 4"}};
const Floppy kOnlyConfig = {{"A:\\CONFIG.SYS", "old config"}};

// `before` with the new pair in place of the old.
Floppy Replaced(Floppy before) {
  before["A:\\AUTOEXEC.BAT"] = "new autoexec\r\n";
  before["A:\\CONFIG.SYS"] = "new config\r\n";
  return before;
}

// One invocation's replacement of both files on the floppy as it stands.
int Replace(FakeDosFiles& files) {
  textio::OutputStream console = textio::OutputStream::StandardOutput(files);
  return RunUntilEnd(files, [&] {
    FloppyGuard guard(files, files, console);
    guard.TakeFloppy();
    for (const BootFile* file : {&kStartupFile, &kSystemFile}) {
      textio::OutputStream& fresh = guard.OpenFresh(*file);
      if (fresh.failed()) {
        textio::ReportOpenError(files, console, file->destination, fresh.failure());
      }
      fresh.WriteLine(file == &kStartupFile ? "new autoexec" : "new config");
      fresh.Close();
    }
    guard.PutBootFilesInPlace();
  });
}

// An invocation that takes the floppy, finishing what an earlier one left,
// then fails before it writes anything.
int TakeAndFail(FakeDosFiles& files) {
  textio::OutputStream console = textio::OutputStream::StandardOutput(files);
  return RunUntilEnd(files, [&] {
    FloppyGuard guard(files, files, console);
    guard.TakeFloppy();
    textio::ReportProblem(console, "given up");
  });
}

TEST(FloppyGuard, PutsBothFilesInPlaceAndLeavesNothingElse) {
  for (const Floppy& before : {kOld, kCrowded, kOnlyConfig, Floppy{}}) {
    FakeDosFiles files;
    SetFloppy(files, before);
    EXPECT_EQ(Replace(files), 0);
    EXPECT_EQ(files.DriveContents('A'), Replaced(before));
    EXPECT_TRUE(files.drive_locked('A'));
    EXPECT_EQ(files.console_output(), "");
  }
}

TEST(FloppyGuard, ANewFileTakesTheNameOfTheFileItReplaces) {
  FakeDosFiles files;
  files.SetFile("a:\\AutoExec.Bat", "old");
  EXPECT_EQ(Replace(files), 0);
  EXPECT_EQ(files.SpellingOf("a:\\autoexec.bat"), "AutoExec.Bat");
  EXPECT_EQ(files.SpellingOf("a:\\config.sys"), "config.sys");
}

TEST(FloppyGuard, AStepThatFailsPutsBackTheOldFilesAndNamesItsFile) {
  struct Case {
    const char* failing;  // the name whose rename fails
    const char* reported;
  } cases[] = {
      {"a:\\autoexec.bat", "a:\\autoexec.bat"}, {"a:\\startwr1.new", "a:\\autoexec.bat"},
      {"a:\\startwr1.old", "a:\\autoexec.bat"}, {"a:\\config.sys", "a:\\config.sys"},
      {"a:\\startwr2.new", "a:\\config.sys"},   {"a:\\startwr2.old", "a:\\config.sys"},
  };
  for (const Case& c : cases) {
    for (const Floppy& before : {kOld, kOnlyConfig}) {
      SCOPED_TRACE(c.failing);
      FakeDosFiles files;
      SetFloppy(files, before);
      files.FaultsFor(c.failing).failing_rename = true;
      const bool unused = before.count("A:\\AUTOEXEC.BAT") == 0 &&
                          std::string(c.failing) == "a:\\startwr1.old";
      EXPECT_EQ(Replace(files), unused ? 0 : 255);
      if (unused) continue;
      EXPECT_EQ(files.console_output(),
                std::string("\r\n***Error writing file: ") + c.reported + "***\r\n");
      EXPECT_EQ(files.DriveContents('A'), before);
    }
  }
}

TEST(FloppyGuard, AFileThatReadsBackDifferentKeepsTheOldFiles) {
  for (const char* path : {"a:\\autoexec.bat", "a:\\config.sys"}) {
    for (bool lost : {true, false}) {
      FakeDosFiles files;
      SetFloppy(files, kOld);
      (lost ? files.FaultsFor(path).lost_writes : files.FaultsFor(path).misdirected_writes) = true;
      if (!lost) files.SetReadChunk(3);
      // A misdirected write shows only once a second write lands.
      textio::OutputStream console = textio::OutputStream::StandardOutput(files);
      int status = RunUntilEnd(files, [&] {
        FloppyGuard guard(files, files, console);
        guard.TakeFloppy();
        for (const BootFile* file : {&kStartupFile, &kSystemFile}) {
          textio::OutputStream& fresh = guard.OpenFresh(*file);
          fresh.WriteLine("first");
          fresh.Flush();
          fresh.WriteLine("second");
          fresh.Close();
        }
        guard.PutBootFilesInPlace();
      });
      EXPECT_EQ(status, 255) << path;
      EXPECT_EQ(files.console_output(),
                std::string("\r\n***Error writing file: ") + path + "***\r\n");
      EXPECT_EQ(files.DriveContents('A'), kOld) << path;
      ASSERT_FALSE(files.explained().empty());
      EXPECT_EQ(files.explained().back().first, dosfs::Action::kReadBack);
    }
  }
}

TEST(FloppyGuard, OldFilesThatCannotBeRemovedStayListedForTheNextRun) {
  FakeDosFiles files;
  SetFloppy(files, kOld);
  files.FaultsFor("a:\\startwr2.old").failing_remove = true;
  EXPECT_EQ(Replace(files), 0);
  Floppy left = Replaced(kOld);
  left["A:\\STARTWR2.OLD"] = "old config";
  EXPECT_EQ(files.DriveContents('A').count("A:\\STARTWR.REC"), 1u);
  // The file left is told, and that the record stays for it.
  const std::vector<std::pair<dosfs::Action, std::string>> told = {
      {dosfs::Action::kRemove, "a:\\STARTWR2.OLD"}, {dosfs::Action::kKeepRecord, "a:\\STARTWR2.OLD"}};
  ASSERT_GE(files.explained().size(), 2u);
  EXPECT_EQ(std::vector(files.explained().end() - 2, files.explained().end()), told);
  files.FaultsFor("a:\\startwr2.old") = {};
  EXPECT_EQ(TakeAndFail(files), 255);
  EXPECT_EQ(files.DriveContents('A'), Replaced(kOld));
}

TEST(FloppyGuard, AFileAtTheRecordsNameThatIsNoWholeRecordIsTheUsersAndStopsTheRun) {
  for (const std::string& bytes :
       {std::string("my notes\r\n"), std::string(), std::string("STARTWRIGHT REP"),
        std::string(kRecordMagic), std::string(kRecordMagic) + "my own notes\r\n",
        std::string(kRecordMagic) + "slot 0\r\nph"}) {
    for (const char* spelling : {"a:\\STARTWR.REC", "a:\\startwr.rec"}) {
      SCOPED_TRACE(spelling + (": " + bytes));
      FakeDosFiles files;
      SetFloppy(files, kOld);
      files.SetFile(spelling, bytes);
      EXPECT_EQ(Replace(files), 255);
      Floppy untouched = kOld;
      untouched["A:\\STARTWR.REC"] = bytes;
      EXPECT_EQ(files.DriveContents('A'), untouched);
      EXPECT_EQ(files.console_output(), "\r\n***Error opening file: a:\\autoexec.bat***\r\n");
      EXPECT_EQ(files.explained().back(),
                std::make_pair(dosfs::Action::kNotARecord, std::string(kRecordPath)));
    }
  }
}

TEST(FloppyGuard, ALinkAtTheRecordsNamesIsNeverFollowed) {
  RecordSlot elsewhere;
  elsewhere.phase = Phase::kDone;
  elsewhere.files[0] = {"AUTOEXEC.BAT", true, "STARTWR1.NEW", "STARTWR1.OLD", {}, {}};
  elsewhere.files[1] = {"CONFIG.SYS", true, "STARTWR2.NEW", "STARTWR2.OLD", {}, {}};
  for (const char* name : {"STARTWR.REC", "STARTWR.RE_"}) {
    // A link to a record elsewhere that would remove the user's files, and
    // one that leads nowhere.
    for (const std::string& leads_to : {EncodeNewRecord(elsewhere), std::string("<nothing>")}) {
      SCOPED_TRACE(name);
      FakeDosFiles files;
      SetFloppy(files, kOld);
      files.SetFile("a:\\STARTWR1.OLD", "user's");
      files.SetLink(std::string("a:\\") + name, leads_to);
      const Floppy before = files.DriveContents('A');
      EXPECT_EQ(Replace(files), 255);
      EXPECT_EQ(files.DriveContents('A'), before);
      EXPECT_EQ(files.console_output(), "\r\n***Error opening file: a:\\autoexec.bat***\r\n");
      EXPECT_EQ(files.told(), std::vector<std::string>{"startwright: a:\\" + std::string(name) +
                                                        " is a symbolic link; not followed: remove it"});
    }
  }
}

TEST(FloppyGuard, AFileAtTheNameARecordIsMadeUnderIsALeftoverAndGoes) {
  FakeDosFiles files;
  SetFloppy(files, kOld);
  files.SetFile("a:\\startwr.re_", "whatever a cut run left");
  EXPECT_EQ(Replace(files), 0);
  EXPECT_EQ(files.DriveContents('A'), Replaced(kOld));
}

TEST(FloppyGuard, ARecordThatCannotBeMadeLeavesTheFloppyAsItWas) {
  const std::string pending(kPendingRecordPath);
  struct Case {
    const char* name;
    void (*fault)(FakeDosFiles&, const std::string& pending);
    std::string_view failed;  // the file the explanation names
  } cases[] = {
      {"refused", [](FakeDosFiles& f, const std::string& p) { f.FaultsFor(p).refuse_open = true; },
       kPendingRecordPath},
      {"full", [](FakeDosFiles& f, const std::string& p) { f.FaultsFor(p).capacity = 40; },
       kPendingRecordPath},
      {"lost", [](FakeDosFiles& f, const std::string& p) { f.FaultsFor(p).lost_writes = true; },
       kRecordPath},
      {"not committed",
       [](FakeDosFiles& f, const std::string& p) {
         f.FaultsFor(p).commit = dosfs::CommitResult::kFailed;
       },
       kPendingRecordPath},
      {"its name not committed",
       [](FakeDosFiles& f, const std::string&) { f.SetFolderCommit(dosfs::CommitResult::kFailed); },
       kRecordPath},
  };
  for (const Case& c : cases) {
    FakeDosFiles files;
    SetFloppy(files, kOld);
    c.fault(files, pending);
    EXPECT_EQ(Replace(files), 255) << c.name;
    EXPECT_EQ(files.console_output(), "\r\n***Error opening file: a:\\autoexec.bat***\r\n")
        << c.name;
    EXPECT_EQ(files.DriveContents('A'), kOld) << c.name;
    EXPECT_EQ(files.explained().back(),
              std::make_pair(dosfs::Action::kRecordFailed, std::string(c.failed)))
        << c.name;
  }
}

// The floppy as an invocation crashed at operation `crash` left it, with
// its record.
Floppy CrashedAt(FakeDosFiles& files, const Floppy& before, int crash) {
  SetFloppy(files, before);
  files.CrashAt(crash);
  Replace(files);
  files.CrashAt(0);
  return files.DriveContents('A');
}

TEST(FloppyGuard, ARunCutShortAnywhereIsFinishedFromItsRecord) {
  for (const Floppy& before : {kOld, kCrowded, kOnlyConfig}) {
    FakeDosFiles whole;
    SetFloppy(whole, before);
    ASSERT_EQ(Replace(whole), 0);
    bool replaced = false;
    for (int crash = 1; crash <= whole.operations(); ++crash) {
      SCOPED_TRACE("crashed at " + std::to_string(crash));
      FakeDosFiles files;
      CrashedAt(files, before, crash);
      EXPECT_EQ(TakeAndFail(files), 255);
      Floppy finished = files.DriveContents('A');
      if (finished == Replaced(before)) replaced = true;
      // Once the new pair stands it stays; before, the old one comes back.
      EXPECT_EQ(finished, replaced ? Replaced(before) : before);
    }
    EXPECT_TRUE(replaced);
  }
}

TEST(FloppyGuard, AFinishingRunCutShortIsFinishedByTheNext) {
  FakeDosFiles whole;
  SetFloppy(whole, kCrowded);
  ASSERT_EQ(Replace(whole), 0);
  for (int crash = 1; crash <= whole.operations(); ++crash) {
    FakeDosFiles once;
    CrashedAt(once, kCrowded, crash);
    TakeAndFail(once);
    const Floppy finished = once.DriveContents('A');
    for (int second = 1;; ++second) {
      SCOPED_TRACE("crashed at " + std::to_string(crash) + ", then at " + std::to_string(second));
      FakeDosFiles files;
      CrashedAt(files, kCrowded, crash);
      files.CrashAt(files.operations() + second);
      const int status = TakeAndFail(files);
      files.CrashAt(0);
      TakeAndFail(files);
      EXPECT_EQ(files.DriveContents('A'), finished);
      if (status != FakeDosFiles::kCrashed) break;
    }
  }
}

TEST(FloppyGuard, ASignalDuringTheCleanupNeverCutsItShort) {
  // The second new file cannot take its name: the first is put back.
  FakeDosFiles failing;
  SetFloppy(failing, kOld);
  failing.FaultsFor("a:\\startwr2.new").failing_rename = true;
  ASSERT_EQ(Replace(failing), 255);
  for (int stop = 1; stop <= failing.operations() + 1; ++stop) {
    FakeDosFiles files;
    SetFloppy(files, kOld);
    files.FaultsFor("a:\\startwr2.new").failing_rename = true;
    files.InterruptAt(stop);
    const int status = Replace(files);
    EXPECT_TRUE(status == 255 || status == FakeDosFiles::kInterrupted) << stop;
    EXPECT_EQ(files.DriveContents('A'), kOld) << stop;
  }
}

// Leaves the record of a run that crashed once its first fresh file stood,
// and returns that run's mark.
std::string LeaveRecord(FakeDosFiles& files) {
  for (int crash = 1;; ++crash) {
    FakeDosFiles probe;
    if (CrashedAt(probe, kOld, crash).count("A:\\STARTWR1.NEW") != 0) {
      CrashedAt(files, kOld, crash);
      break;
    }
  }
  DecodedRecord record = DecodeRecord(*files.Contents(std::string(kRecordPath)));
  EXPECT_EQ(record.kind, RecordKind::kValid);
  return record.slot.owner;
}

TEST(FloppyGuard, ARecordWhoseOwnerStillRunsIsWaitedFor) {
  FakeDosFiles files;
  files.SetRunning(LeaveRecord(files));
  files.OnWait([&] {
    if (files.waits() == 3) files.EndRunning();
  });
  EXPECT_EQ(Replace(files), 0);
  EXPECT_EQ(files.waits(), 3);
  EXPECT_EQ(files.DriveContents('A'), Replaced(kOld));
}

TEST(FloppyGuard, ARecordOfAnotherMachineIsLeftAlone) {
  FakeDosFiles files;
  files.SetForeign(LeaveRecord(files));
  const Floppy left = files.DriveContents('A');
  EXPECT_EQ(Replace(files), 255);
  EXPECT_EQ(files.DriveContents('A'), left);
  EXPECT_EQ(files.console_output(), "\r\n***Error opening file: a:\\autoexec.bat***\r\n");
  EXPECT_EQ(files.explained().back(),
            std::make_pair(dosfs::Action::kInUse, std::string(kRecordPath)));
}

TEST(FloppyGuard, AFinishingStepThatFailsKeepsTheRecord) {
  FakeDosFiles files;
  LeaveRecord(files);
  const Floppy left = files.DriveContents('A');
  ASSERT_EQ(left.count("A:\\STARTWR1.NEW"), 1u);
  files.FaultsFor("a:\\startwr1.new").failing_remove = true;
  EXPECT_EQ(Replace(files), 255);
  EXPECT_EQ(files.console_output(), "\r\n***Error writing file: a:\\autoexec.bat***\r\n");
  EXPECT_EQ(files.DriveContents('A'), left);
  files.FaultsFor("a:\\startwr1.new") = {};
  EXPECT_EQ(Replace(files), 0);
  EXPECT_EQ(files.DriveContents('A'), Replaced(kOld));
}

TEST(FloppyGuard, AnUndoThatCannotRemoveOneTemporaryStillPutsBackBothOldFiles) {
  // The system file's temporary can be neither put in place nor removed,
  // as a file that another program holds: the start-up file's old file
  // comes back all the same, and the temporary stays with the record.
  FakeDosFiles files;
  SetFloppy(files, kOld);
  files.FaultsFor("a:\\startwr2.new").failing_rename = true;
  files.FaultsFor("a:\\startwr2.new").failing_remove = true;
  EXPECT_EQ(Replace(files), 255);
  EXPECT_EQ(files.console_output(), "\r\n***Error writing file: a:\\config.sys***\r\n");
  Floppy left = files.DriveContents('A');
  ASSERT_EQ(left.erase("A:\\STARTWR.REC"), 1u);
  Floppy expected = kOld;
  expected["A:\\STARTWR2.NEW"] = "new config\r\n";
  EXPECT_EQ(left, expected);
  EXPECT_EQ(files.explained().back(),
            std::make_pair(dosfs::Action::kKeepRecord, std::string("a:\\STARTWR2.NEW")));
  EXPECT_EQ(files.told(), std::vector<std::string>{"startwright: a:\\STARTWR2.NEW is kept with it"});
  files.FaultsFor("a:\\startwr2.new") = {};
  EXPECT_EQ(TakeAndFail(files), 255);
  EXPECT_EQ(files.DriveContents('A'), kOld);
}

// The sums a run gives the files it names, for a record made by hand.
FileSum SumOf(const std::string& bytes) {
  textio::StreamSum sum;
  sum.Add(bytes);
  return {bytes.size(), sum.value()};
}

TEST(FloppyGuard, ARecordWhoseFilesAreNotWhatItSaysIsNeverActedOn) {
  // As if copied from another floppy: the names are there, but hold other
  // files than the record says.
  const Floppy users = {{"A:\\AUTOEXEC.BAT", "my autoexec"}, {"A:\\CONFIG.SYS", "my config"},
                        {"A:\\STARTWR1.OLD", "my notes"}, {"A:\\STARTWR1.NEW", "my draft"}};
  struct Case {
    Phase phase;
    const char* told;  // the file found to differ
  } cases[] = {{Phase::kSwapping, "a:\\STARTWR1.NEW"}, {Phase::kDone, "a:\\STARTWR1.OLD"}};
  for (const Case& c : cases) {
    FakeDosFiles files;
    SetFloppy(files, users);
    RecordSlot slot;
    slot.phase = c.phase;
    slot.summed = true;
    slot.files[0] = {"AUTOEXEC.BAT", true, "STARTWR1.NEW", "STARTWR1.OLD", SumOf("new"), SumOf("old")};
    slot.files[1] = {"CONFIG.SYS", true, "STARTWR2.NEW", "STARTWR2.OLD", SumOf("new"), SumOf("old")};
    files.SetFile(std::string(kRecordPath), EncodeNewRecord(slot));
    const Floppy before = files.DriveContents('A');
    EXPECT_EQ(Replace(files), 255);
    EXPECT_EQ(files.DriveContents('A'), before);
    EXPECT_EQ(files.console_output(), "\r\n***Error opening file: a:\\autoexec.bat***\r\n");
    const std::string wanted = c.phase == Phase::kDone ? "old" : "new";
    EXPECT_EQ(files.told(),
              std::vector<std::string>{std::string("startwright: ") + c.told +
                                       " is not the file a:\\STARTWR.REC names (3 bytes, checksum " +
                                       textio::Hex(SumOf(wanted).checksum) +
                                       "): put the floppy right, then remove STARTWR.REC"});
  }
}

// The first service of a replacement of the old pair at which an
// interrupt leaves the new pair (the one after the last rename), and the
// count of services of the whole run.
std::pair<int, int> ServicesFromTheLastRename() {
  FakeDosFiles whole;
  SetFloppy(whole, kOld);
  EXPECT_EQ(Replace(whole), 0);
  for (int n = 1; n <= whole.operations(); ++n) {
    FakeDosFiles probe;
    SetFloppy(probe, kOld);
    probe.InterruptAt(n);
    Replace(probe);
    if (probe.DriveContents('A') == Replaced(kOld)) return {n, whole.operations()};
  }
  return {0, whole.operations()};
}

TEST(FloppyGuard, FromTheLastRenameOnARunOnlyGoesForward) {
  const auto [first, last] = ServicesFromTheLastRename();
  ASSERT_GT(first, 0);
  for (int n = first; n <= last + 1; ++n) {
    SCOPED_TRACE("interrupted at " + std::to_string(n));
    // An interrupt: the new pair stands, and nothing of the run's is left.
    FakeDosFiles interrupted;
    SetFloppy(interrupted, kOld);
    interrupted.InterruptAt(n);
    const int status = Replace(interrupted);
    EXPECT_TRUE(status == FakeDosFiles::kInterrupted || status == 0);
    EXPECT_EQ(interrupted.DriveContents('A'), Replaced(kOld));
    // Commits that fail from there on: before "done" can be written the run
    // puts the old pair back, after, it never undoes; whatever a power cut
    // then keeps, the next run ends with one whole pair.
    for (bool power_cut : {false, true}) {
      FakeDosFiles failing;
      SetFloppy(failing, kOld);
      failing.RunInsideAt(n, [&] {
        failing.FaultsFor(std::string(kRecordPath)).commit = dosfs::CommitResult::kFailed;
        failing.SetFolderCommit(dosfs::CommitResult::kFailed);
      });
      const int failed_status = Replace(failing);
      const Floppy left = failing.DriveContents('A');
      const bool new_pair = left.at("A:\\AUTOEXEC.BAT") == "new autoexec\r\n" &&
                            left.at("A:\\CONFIG.SYS") == "new config\r\n";
      const bool old_pair = left.at("A:\\AUTOEXEC.BAT") == "old autoexec" &&
                            left.at("A:\\CONFIG.SYS") == "old config";
      EXPECT_TRUE(failed_status == 255 ? old_pair || new_pair : new_pair) << failed_status;
      if (power_cut) failing.SetDisk(failing.disk().CrashState({}));
      failing.FaultsFor(std::string(kRecordPath)) = {};
      failing.SetFolderCommit(dosfs::CommitResult::kDone);
      EXPECT_EQ(TakeAndFail(failing), 255);
      const Floppy finished = failing.DriveContents('A');
      EXPECT_TRUE(finished == kOld || finished == Replaced(kOld)) << power_cut;
    }
  }
}

TEST(FloppyGuard, ARecordTakenOverAndLeftAtTheNameRecordsAreMadeUnderIsFinished) {
  // A run cut short while it swapped, whose record another invocation took
  // over (moved to STARTWR.RE_) and was cut short in turn before finishing.
  const Floppy swapped = {{"A:\\AUTOEXEC.BAT", "new autoexec"}, {"A:\\STARTWR1.OLD", "old autoexec"},
                          {"A:\\STARTWR2.NEW", "new config"}, {"A:\\CONFIG.SYS", "old config"},
                          {"A:\\README.TXT", "not ours"}};
  RecordSlot slot;
  slot.phase = Phase::kSwapping;
  slot.swapped = 1;
  slot.summed = true;
  slot.files[0] = {"AUTOEXEC.BAT", true, "STARTWR1.NEW", "STARTWR1.OLD", SumOf("new autoexec"),
                   SumOf("old autoexec")};
  slot.files[1] = {"CONFIG.SYS", true, "STARTWR2.NEW", "STARTWR2.OLD", SumOf("new config"),
                   SumOf("old config")};
  for (bool locked : {true, false}) {
    SCOPED_TRACE(locked ? "a locked drive" : "a drive that cannot be locked");
    FakeDosFiles files;
    SetFloppy(files, swapped);
    files.SetFile(std::string(kPendingRecordPath), EncodeNewRecord(slot));
    if (!locked) files.RefuseLocks();
    EXPECT_EQ(TakeAndFail(files), 255);
    EXPECT_EQ(files.DriveContents('A'), kOld);
  }
}

// A report explains the refusal behind it with that refusal's own reason,
// whatever else failed on the same file in the run: the same path refused
// again for another reason, before the report (the record's name, tried
// anew while the drive cannot be locked), or after the refusal reported
// (the close of a file whose read failed).
TEST(FloppyGuard, AReportGivesTheReasonOfItsOwnRefusal) {
  struct Case {
    const char* name;
    std::function<void(FakeDosFiles&)> fault;
    std::string explained_path;
    int reason_from_last;  // which refusal's reason it is, counted back from the last
  };
  const Case cases[] = {
      {"refused again",
       [](FakeDosFiles& files) {
         files.RefuseLocks();
         files.FaultsFor(std::string(kPendingRecordPath)).refuse_open = true;
       },
       std::string(kPendingRecordPath), 1},
      {"closed after",
       [](FakeDosFiles& files) {
         files.FaultsFor("a:\\STARTWR1.NEW").failing_read = 1;
         files.FaultsFor("a:\\STARTWR1.NEW").failing_close = true;
       },
       "a:\\STARTWR1.NEW", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDosFiles files;
    SetFloppy(files, kOld);
    c.fault(files);
    EXPECT_EQ(Replace(files), 255);
    ASSERT_GE(files.refusal_reasons().size(), 2u);
    ASSERT_FALSE(files.explained_failures().empty());
    const FakeDosFiles::Explained& explained = files.explained_failures().back();
    EXPECT_EQ(explained.path, c.explained_path);
    const std::vector<std::string>& reasons = files.refusal_reasons();
    const std::size_t from_last = static_cast<std::size_t>(c.reason_from_last);
    EXPECT_EQ(explained.reason.why, reasons[reasons.size() - from_last]);
    // The refusals differ: a reason taken from the wrong one would show.
    EXPECT_NE(reasons[reasons.size() - 1], reasons[reasons.size() - 2]);
  }
}

}  // namespace
}  // namespace builder
