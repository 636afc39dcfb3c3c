#include "builder/floppy_guard.h"

#include <gtest/gtest.h>

#include <map>

#include "builder/boot_files.h"
#include "dosfs/fake_dos_files.h"
#include "fake_run.h"

namespace builder {
namespace {

using Floppy = std::map<std::string, std::string>;  // upper-case DOS path to contents

void SetFloppy(dosfs::FakeDosFiles& files, const Floppy& floppy) {
  for (const auto& [name, contents] : floppy) files.SetFile(name, contents);
}

const Floppy kOld = {{"A:\\AUTOEXEC.BAT", "old autoexec"}, {"A:\\CONFIG.SYS", "old config"},
                     {"A:\\README.TXT", "not ours"}};
const Floppy kNew = {{"A:\\AUTOEXEC.BAT", "new autoexec"}, {"A:\\CONFIG.SYS", "new config"},
                     {"A:\\README.TXT", "not ours"}};

// Takes the floppy holding `before`, lets the fresh files of both runs
// appear, and puts them in place.
int PutInPlace(dosfs::FakeDosFiles& files, const Floppy& before) {
  SetFloppy(files, before);
  textio::OutputStream console = textio::OutputStream::StandardOutput(files);
  return RunUntilEnd(files, [&] {
    FloppyGuard guard(files, console);
    guard.TakeFloppy();
    files.SetFile("a:\\startwr1.new", "new autoexec");
    files.SetFile("a:\\startwr2.new", "new config");
    guard.PutBootFilesInPlace();
  });
}

TEST(FloppyGuard, PutsBothFilesInPlaceAndLeavesNothingElse) {
  dosfs::FakeDosFiles files;
  EXPECT_EQ(PutInPlace(files, kOld), 0);
  EXPECT_EQ(files.DriveContents('A'), kNew);
  EXPECT_TRUE(files.drive_locked('A'));

  dosfs::FakeDosFiles fresh;
  EXPECT_EQ(PutInPlace(fresh, {}), 0);
  EXPECT_EQ(fresh.DriveContents('A'), (Floppy{{"A:\\AUTOEXEC.BAT", "new autoexec"},
                                     {"A:\\CONFIG.SYS", "new config"}}));
}

TEST(FloppyGuard, AStepThatFailsPutsBackTheOldFilesAndNamesItsFile) {
  struct Case {
    const char* name;
    const char* failing;  // the name whose rename fails
    const char* reported;
  } cases[] = {
      {"old start-up file cannot move aside", "a:\\autoexec.bat", "a:\\autoexec.bat"},
      {"new start-up file cannot take its name", "a:\\startwr1.new", "a:\\autoexec.bat"},
      {"old system file cannot move aside", "a:\\config.sys", "a:\\config.sys"},
      {"new system file cannot take its name", "a:\\startwr2.new", "a:\\config.sys"},
  };
  for (const Case& c : cases) {
    for (const Floppy& before : {kOld, Floppy{{"A:\\CONFIG.SYS", "old config"}}}) {
      dosfs::FakeDosFiles files;
      files.FaultsFor(c.failing).failing_rename = true;
      EXPECT_EQ(PutInPlace(files, before), 255) << c.name;
      EXPECT_EQ(files.console_output(),
                std::string("\r\n***Error writing file: ") + c.reported + "***\r\n")
          << c.name;
      EXPECT_EQ(files.DriveContents('A'), before) << c.name;
    }
  }
}

// Every state a cut-short invocation can leave, from the first fresh file
// to the removal of the kept ones, in the order the steps are taken.
std::vector<Floppy> StatesOfOneReplacement(const Floppy& before) {
  dosfs::FakeDosFiles files;
  EXPECT_EQ(PutInPlace(files, before), 0);
  const int steps = files.operations();
  Floppy only_first = before;
  only_first["A:\\STARTWR1.NEW"] = "new autoexec";
  std::vector<Floppy> states = {before, only_first};
  for (int crash = 1; crash <= steps + 1; ++crash) {
    dosfs::FakeDosFiles cut;
    cut.CrashAt(crash);
    EXPECT_EQ(PutInPlace(cut, before), crash <= steps ? dosfs::FakeDosFiles::kCrashed : 0);
    states.push_back(cut.DriveContents('A'));
  }
  return states;
}

TEST(TidyFloppy, EveryStateLeftByACutShortInvocationIsMadeWhole) {
  for (const Floppy& before : {kOld, Floppy{{"A:\\README.TXT", "not ours"}}}) {
    bool replaced = false;
    for (const Floppy& state : StatesOfOneReplacement(before)) {
      dosfs::FakeDosFiles files;
      SetFloppy(files, state);
      TidyFloppy(files);
      Floppy restored = files.DriveContents('A');
      // Before the second new file stands, the old floppy; after, the new.
      if (restored != before) replaced = true;
      EXPECT_EQ(restored, replaced ? kNew : before);
    }
    EXPECT_TRUE(replaced);
  }
}

// The floppy after tidying `state`, where the renames and removals of
// `failing` (if any) fail the first time; the tidy is then run once more
// without the fault, as the next invocation would.
Floppy TidiedWithAFault(const Floppy& state, const char* failing) {
  dosfs::FakeDosFiles files;
  SetFloppy(files, state);
  if (failing != nullptr) {
    files.FaultsFor(failing).failing_rename = true;
    files.FaultsFor(failing).failing_remove = true;
    TidyFloppy(files);
    files.FaultsFor(failing) = {};
  }
  TidyFloppy(files);
  return files.DriveContents('A');
}

TEST(TidyFloppy, ARestoreThatFailsPartWayIsFinishedByTheNextOne) {
  for (const Floppy& state : StatesOfOneReplacement(kOld)) {
    const Floppy fault_free = TidiedWithAFault(state, nullptr);
    for (const char* failing : {"a:\\autoexec.bat", "a:\\config.sys", "a:\\startwr1.new",
                                "a:\\startwr2.new", "a:\\startwr1.old", "a:\\startwr2.old"}) {
      EXPECT_EQ(TidiedWithAFault(state, failing), fault_free) << failing;
    }
  }
}

}  // namespace
}  // namespace builder
