/*
 * Checks which file a forecast names as the one a run will stop at, and that making the forecast
 * leaves nothing else behind. Each test fills a fresh FakeDosFiles with a good set of files,
 * spoils part of it and then asks ForecastStop or TellForecastStop, passing the answers known
 * beforehand. The expected lines come from Missing and Unreadable, whose host path and error text
 * have to agree with what WordAsAHost sets.
 */
#include "host/run_forecast.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dosfs/fake_dos_files.h"

namespace host {
namespace {

using dosfs::FakeDosFiles;

constexpr const char* kPaths[] = {"c:\\autoexec.bat", "c:\\config.sys", "boot.dat",
                                  "include.lst",      "remove.lst",     "remove2.lst"};

// A machine and data folder that a run goes through, before each case
// changes it.
void SetUpGoodRun(FakeDosFiles& files) {
  files.SetFile("c:\\autoexec.bat", "PATH C:\\DOS\r\nSET BLASTER=A220\r\n");
  files.SetFile("c:\\config.sys", "FILES=30\r\n");
  files.SetFile("boot.dat", "zandor1.dat\r\nA\r\n*BREAK*\r\nzandor2.dat\r\nB\r\n*BREAK*\r\n");
  // PATH occurs in autoexec.bat and FILES in config.sys, so each source has a line that holds a
  // word of this list.
  files.SetFile("include.lst", "PATH FILES\r\n");
  files.SetFile("remove.lst", "BLASTER\r\n");
  files.SetFile("remove2.lst", "MSCDEX\r\n");
}

// Refusals worded as a host words them: each file found in /m/, and a read
// that fails for "Input/output error".
void WordAsAHost(FakeDosFiles& files) { files.WordReasonsAsAHost("/m/", "Input/output error"); }

// The /m/ prefix is the one WordAsAHost hands to the fake, so this fits only the tests that call
// it.
std::string Missing(const std::string& path) {
  return "startwright: " + path + " (/m/" + path + ") is missing: the run will stop there";
}

std::string Unreadable(const std::string& path) {
  return "startwright: " + path + " (/m/" + path +
         ") cannot be read (Input/output error): the run will stop there";
}

// One row of the table: `change` is applied on top of the good files, and `given` holds the
// answers already known. `expected` is the whole line, compared exactly.
struct Case {
  const char* name;
  std::function<void(FakeDosFiles&)> change;
  dialogue::GivenAnswers given;
  std::string expected;  // empty: no line
};

// An argument of {} leaves that answer open, which is not the same as 'n': the cases below expect
// no stop at a removal list while the CD-ROM answer is open, but one at remove2.lst for 'n'.
dialogue::GivenAnswers Given(std::optional<char> windows95, std::optional<char> cd_rom,
                             std::optional<std::int16_t> game) {
  dialogue::GivenAnswers given;
  given.windows95 = windows95;
  given.cd_rom = cd_rom;
  given.game = game;
  return given;
}

void Remove(FakeDosFiles& files, const char* path) { files.disk().Remove(path); }

// Read together, the cases pin down an order: autoexec.bat comes before boot.dat, boot.dat before
// config.sys, and include.lst matters only once a source has yielded a line. Where two files are
// spoiled, the expected line shows which is met first, so reordering the opens in the forecast
// breaks those cases.
TEST(RunForecast, NamesTheFirstFileTheRunWillStopAt) {
  const Case cases[] = {
      {"every file there", [](FakeDosFiles&) {}, {}, ""},
      {"no autoexec", [](FakeDosFiles& f) { Remove(f, "c:\\autoexec.bat"); }, {},
       Missing("c:\\autoexec.bat")},
      {"no config.sys", [](FakeDosFiles& f) { Remove(f, "c:\\config.sys"); }, {},
       Missing("c:\\config.sys")},
      {"no boot.dat", [](FakeDosFiles& f) { Remove(f, "boot.dat"); }, {}, Missing("boot.dat")},
      {"no boot.dat, no config.sys: the run opens boot.dat first",
       [](FakeDosFiles& f) {
         Remove(f, "boot.dat");
         Remove(f, "c:\\config.sys");
       },
       {}, Missing("boot.dat")},
      {"no autoexec, no boot.dat: the source is opened first",
       [](FakeDosFiles& f) {
         Remove(f, "boot.dat");
         Remove(f, "c:\\autoexec.bat");
       },
       {}, Missing("c:\\autoexec.bat")},
      {"no include.lst", [](FakeDosFiles& f) { Remove(f, "include.lst"); }, {},
       Missing("include.lst")},
      {"no include.lst, both sources empty: never opened",
       [](FakeDosFiles& f) {
         Remove(f, "include.lst");
         f.SetFile("c:\\autoexec.bat", "");
         // A carriage return followed by 1Ah, the DOS end-of-file character, counts as no line,
         // just as the empty autoexec.bat does.
         f.SetFile("c:\\config.sys", "\r\x1a");
       },
       {}, ""},
      {"no include.lst, only config.sys has a line",
       [](FakeDosFiles& f) {
         Remove(f, "include.lst");
         f.SetFile("c:\\autoexec.bat", "");
       },
       {}, Missing("include.lst")},
      {"no include.lst, no config.sys, an empty autoexec",
       [](FakeDosFiles& f) {
         // The empty autoexec.bat does not call for include.lst, so the run gets as far as
         // config.sys and stops there, although both files are gone.
         Remove(f, "include.lst");
         Remove(f, "c:\\config.sys");
         f.SetFile("c:\\autoexec.bat", "");
       },
       {}, Missing("c:\\config.sys")},
      {"no remove.lst, CD-ROM answer open", [](FakeDosFiles& f) { Remove(f, "remove.lst"); }, {},
       ""},
      {"no remove2.lst, CD-ROM answer open", [](FakeDosFiles& f) { Remove(f, "remove2.lst"); }, {},
       ""},
      {"no remove.lst, CD-ROM drivers wanted", [](FakeDosFiles& f) { Remove(f, "remove.lst"); },
       Given({}, 'y', {}), Missing("remove.lst")},
      {"no remove2.lst, no CD-ROM drivers", [](FakeDosFiles& f) { Remove(f, "remove2.lst"); },
       Given({}, 'n', {}), Missing("remove2.lst")},
      {"no remove.lst, CD-ROM drivers wanted, include.lst only comments",
       [](FakeDosFiles& f) {
         Remove(f, "remove.lst");
         // The whole line counts as comment, so the list holds no word and the missing remove.lst
         // is expected to stop nothing.
         f.SetFile("include.lst", "//PATH FILES// a//b\r\n");
       },
       Given({}, 'y', {}), ""},
      {"no remove.lst, CD-ROM drivers wanted, include.lst with a word after comments",
       [](FakeDosFiles& f) {
         Remove(f, "remove.lst");
         // The comment on the first line does not swallow the second, which still gives a word;
         // remove.lst is therefore needed again.
         f.SetFile("include.lst", "//PATH\r\n/x/ FILES\r\n");
       },
       Given({}, 'y', {}), Missing("remove.lst")},
      {"no remove2.lst, game 9: the system file's list whatever the CD-ROM answer",
       [](FakeDosFiles& f) { Remove(f, "remove2.lst"); }, Given({}, {}, 9), Missing("remove2.lst")},
      {"no remove2.lst, game 1, CD-ROM answer open",
       [](FakeDosFiles& f) { Remove(f, "remove2.lst"); }, Given({}, {}, 1), ""},
      {"no remove.lst, game 9, CD-ROM drivers wanted: the start-up file's list",
       [](FakeDosFiles& f) { Remove(f, "remove.lst"); }, Given({}, 'y', 9),
       Missing("remove.lst")},
      {"no remove.lst, game 9, CD-ROM drivers wanted, empty autoexec: gostar keeps remove2.lst",
       [](FakeDosFiles& f) {
         Remove(f, "remove.lst");
         // Without a line in autoexec.bat nothing calls for remove.lst. The line in config.sys
         // goes by remove2.lst for this game, and that file is still there.
         f.SetFile("c:\\autoexec.bat", "");
       },
       Given({}, 'y', 9), ""},
      {"config.sys cannot be opened",
       [](FakeDosFiles& f) { f.FaultsFor("c:\\config.sys").refuse_open = true; }, {},
       Unreadable("c:\\config.sys")},
      {"boot.dat a folder",
       [](FakeDosFiles& f) {
         // A folder of that name exists but cannot be read as a file, so the expected line says
         // unreadable and not missing.
         Remove(f, "boot.dat");
         f.SetFolder("boot.dat");
       },
       {}, Unreadable("boot.dat")},
      {"include.lst fails to read",
       [](FakeDosFiles& f) { f.FaultsFor("include.lst").failing_read = 1; }, {},
       Unreadable("include.lst")},
      {"autoexec fails at its first read, include.lst missing: the source first",
       [](FakeDosFiles& f) {
         // Reads are counted from 1, so no line of autoexec.bat arrives and include.lst is not yet
         // wanted.
         f.FaultsFor("c:\\autoexec.bat").failing_read = 1;
         Remove(f, "include.lst");
       },
       {}, Unreadable("c:\\autoexec.bat")},
      {"autoexec fails after its first line, include.lst missing: the list first",
       [](FakeDosFiles& f) {
         // The first line, with its line end, is 13 bytes long. At 4 bytes a read, four reads
         // bring 16 bytes and so the whole line, which calls for include.lst before the fifth read
         // fails.
         f.SetReadChunk(4);
         f.FaultsFor("c:\\autoexec.bat").failing_read = 5;
         Remove(f, "include.lst");
       },
       {}, Missing("include.lst")},
      {"autoexec fails after its first line",
       [](FakeDosFiles& f) {
         f.SetReadChunk(4);
         // The same fault as in the case before, but with include.lst in place, so the forecast
         // gets past the list and meets the failed read.
         f.FaultsFor("c:\\autoexec.bat").failing_read = 5;
       },
       {}, Unreadable("c:\\autoexec.bat")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDosFiles files;
    SetUpGoodRun(files);
    c.change(files);
    WordAsAHost(files);
    const std::optional<std::string> line = ForecastStop(files, c.given);
    // No line and an empty line compare equal here, which lets `expected` be a plain string.
    EXPECT_EQ(line.value_or(""), c.expected);
    // Handles must be closed on the early ways out too, after a missing file or a failed read.
    EXPECT_EQ(files.open_handles(), 0u);
  }
}

// The section file is read as far as section copying reads it: a failed
// read past the sections the answers can choose stops nothing.
TEST(RunForecast, ASectionFileFailsOnlyBeforeTheChosenSectionsEnd) {
  struct Reading {
    dialogue::GivenAnswers given;
    std::string expected;
  };
  // With the answers open, the failure is expected as for 'y', since 'y' may still be the answer.
  const Reading readings[] = {
      {Given('n', {}, 1), ""},
      {Given('y', {}, 1), Unreadable("boot.dat")},  // zandor3.dat is never found
      {{}, Unreadable("boot.dat")},
  };
  for (const Reading& reading : readings) {
    FakeDosFiles files;
    SetUpGoodRun(files);
    // zandor1.dat and zandor2.dat end within 3 and 6 reads; the 12th fails.
    files.SetFile("boot.dat", "zandor1.dat\nA\n*BREAK*\nzandor2.dat\nB\n*BREAK*\n" +
                                  std::string(200, '.') + "\n");
    // At 8 bytes a read, the first section's 22 bytes take 3 reads and the 44 bytes of both take
    // 6. The 12th read starts at byte 88, among the dots.
    files.SetReadChunk(8);
    files.FaultsFor("boot.dat").failing_read = 12;
    WordAsAHost(files);
    EXPECT_EQ(ForecastStop(files, reading.given).value_or(""), reading.expected)
        << reading.given.windows95.value_or('-');
  }
}

// The check only opens, reads and closes, and tells the line it finds.
TEST(RunForecast, OnlyReadsAndTellsOneLine) {
  FakeDosFiles files;
  SetUpGoodRun(files);
  // Two files are gone, yet only the one met first may be told.
  files.disk().Remove("c:\\config.sys");
  files.disk().Remove("boot.dat");
  WordAsAHost(files);
  TellForecastStop(files, {});
  // An ASSERT, because the next line indexes the first entry.
  ASSERT_EQ(files.told().size(), 1u);
  EXPECT_EQ(files.told()[0], Missing("boot.dat"));
  // Each log entry has to begin with one of these two prefixes; an entry of another kind fails the
  // test and is printed.
  for (const std::string& entry : files.log()) {
    EXPECT_TRUE(entry.rfind("read ", 0) == 0 || entry.rfind("refused read ", 0) == 0) << entry;
  }
  EXPECT_EQ(files.waits(), 0);
  EXPECT_FALSE(files.ended());
  EXPECT_FALSE(files.drive_locked('A'));
  EXPECT_EQ(files.console_output(), "");
  EXPECT_EQ(files.open_handles(), 0u);
}

// A path the host found no file for is shown as the program's reports show
// it, without a host path.
TEST(RunForecast, APathWithoutAHostPathIsShownAlone) {
  FakeDosFiles files;
  SetUpGoodRun(files);
  // WordAsAHost is not called in this test, so the line has no part in brackets and is written out
  // instead of built by Missing.
  files.disk().Remove("c:\\autoexec.bat");
  EXPECT_EQ(ForecastStop(files, {}).value_or(""),
            "startwright: c:\\autoexec.bat is missing: the run will stop there");
}

}  // namespace
}  // namespace host
