// What only the Windows build has to show, run under Wine: drive folders in
// the spellings Windows users type, a drive's root as a drive, Windows' own
// reasons on standard error, folders past the old path limit, Ctrl-C, a run
// killed midway and finished from its record by the next, and the .zip
// unpacked into a folder of any name.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <memory>
#include <thread>

#include "builder/record_format.h"
#include "expected_console.h"
#include "file_holder.h"
#include "host/command_line.h"
#include "host/owner_mark.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;
using expected::kQuestions;
using expected::kWritingBoth;

#define ONLY_FOR_THE_WINDOWS_BUILD()                                                   \
  do {                                                                                 \
    if (TestedPlatform() != Platform::kWindows) GTEST_SKIP() << "for the Windows build"; \
  } while (0)

// A folder as Windows spells it under Wine, where drive Z: is the Unix root.
std::string WindowsPath(const std::string& unix_path) {
  std::string path = "Z:" + unix_path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

// True when `err` is `line`, then the reason Wine or Windows gives for a
// missing file, and the line break.
bool SaysFileNotFound(const std::string& err, const std::string& line) {
  return err == line + "File not found.\n" ||
         err == line + "The system cannot find the file specified.\n";
}

TEST(WindowsBuild, DriveFoldersInEverySpellingWindowsTakes) {
  ONLY_FOR_THE_WINDOWS_BUILD();
  struct Case {
    const char* name;
    std::string (*spell)(const std::string& unix_path);
  } cases[] = {
      {"backslashes", [](const std::string& p) { return WindowsPath(p); }},
      {"forward slashes", [](const std::string& p) { return "Z:" + p; }},
      {"a closing backslash", [](const std::string& p) { return WindowsPath(p) + "\\"; }},
      {"another case", [](const std::string& p) { return UpperCase(WindowsPath(p)); }},
      // Windows opens "C:\floppy " and "C:\floppy." as C:\floppy.
      {"a closing space", [](const std::string& p) { return WindowsPath(p) + " "; }},
      {"closing dots and spaces", [](const std::string& p) { return WindowsPath(p) + ". ."; }},
  };
  for (const Case& c : cases) {
    Machine machine;
    ProcessResult result = machine.RunWithArguments(
        {"--drive", "c=" + c.spell(machine.Path("c")), "--drive", "a=" + c.spell(machine.Path("a")),
         "--data", c.spell(machine.Path("data"))},
        "n\nn\n2\n");
    EXPECT_EQ(result.status, 0) << c.name;
    EXPECT_EQ(result.out, kQuestions + kWritingBoth) << c.name;
    EXPECT_EQ(result.err, "") << c.name;
    EXPECT_EQ(machine.Floppy("autoexec.bat"), kStartupNoCdRom) << c.name;
    EXPECT_EQ(machine.Floppy("config.sys"), kSystemNoCdRom) << c.name;
  }
}

TEST(WindowsBuild, StandardErrorGivesTheReasonWindowsGives) {
  ONLY_FOR_THE_WINDOWS_BUILD();
  Machine machine;
  fs::remove(machine.Path("c/AUTOEXEC.BAT"));
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out, kQuestions + expected::kWritingStartup +
                            expected::OpenError("c:\\autoexec.bat"));
  const std::string forecast = "startwright: c:\\autoexec.bat (" + WindowsPath(machine.Path("c")) +
                               "\\autoexec.bat) is missing: the run will stop there\n";
  ASSERT_EQ(result.err.rfind(forecast, 0), 0u) << result.err;
  std::string line = "startwright: cannot open c:\\autoexec.bat (" +
                     WindowsPath(machine.Path("c")) + "\\autoexec.bat): ";
  EXPECT_TRUE(SaysFileNotFound(result.err.substr(forecast.size()), line)) << result.err;
}

// A drive letter of Wine's that stands for a folder while the object
// lives, as a drive does for a floppy: its root is the folder.
class WineDrive {
 public:
  explicit WineDrive(const fs::path& folder) {
    const char* prefix = std::getenv("WINEPREFIX");
    const char* home = std::getenv("HOME");
    const fs::path devices =
        (prefix ? fs::path(prefix) : fs::path(home ? home : "") / ".wine") / "dosdevices";
    // The first letter no other drive takes: tests that run at once each get one.
    for (char letter = 'm'; letter <= 'y' && link_.empty(); ++letter) {
      fs::path link = devices / (std::string(1, letter) + ":");
      if (::symlink(folder.c_str(), link.c_str()) == 0) {
        link_ = link;
        root_ = std::string(1, static_cast<char>(letter - 'a' + 'A')) + ":\\";
      }
    }
  }
  ~WineDrive() {
    if (!link_.empty()) fs::remove(link_);
  }
  WineDrive(const WineDrive&) = delete;
  WineDrive& operator=(const WineDrive&) = delete;

  // "M:\", or empty when no letter was free.
  const std::string& root() const { return root_; }

 private:
  fs::path link_;
  std::string root_;
};

TEST(WindowsBuild, AnEmptyDriveRootIsAnEmptyFolder) {
  ONLY_FOR_THE_WINDOWS_BUILD();
  // As a freshly formatted floppy: a root, which lists no "." entry.
  enum class Role { kFloppy, kMachine, kData };
  struct Case {
    const char* name;
    Role role;
  } cases[] = {{"drive A", Role::kFloppy}, {"drive C", Role::kMachine}, {"data", Role::kData}};
  for (const Case& c : cases) {
    Machine machine;
    const fs::path empty = machine.dir().Folder("empty");
    WineDrive drive(empty);
    ASSERT_FALSE(drive.root().empty()) << "no free drive letter in Wine's dosdevices";
    auto folder = [&](Role role, const std::string& relative) {
      return role == c.role ? drive.root() : AsProgramSeesIt(machine.Path(relative));
    };
    ProcessResult result = machine.RunWithArguments(
        {"--drive", "c=" + folder(Role::kMachine, "c"), "--drive",
         "a=" + folder(Role::kFloppy, "a"), "--data", folder(Role::kData, "data")},
        "n\nn\n2\n");
    if (c.role == Role::kFloppy) {
      EXPECT_EQ(result.status, 0) << c.name;
      EXPECT_EQ(result.out, kQuestions + kWritingBoth) << c.name;
      EXPECT_EQ(result.err, "") << c.name;
      EXPECT_EQ(ReadFileAnyCase(empty, "autoexec.bat"), kStartupNoCdRom) << c.name;
      EXPECT_EQ(ReadFileAnyCase(empty, "config.sys"), kSystemNoCdRom) << c.name;
      continue;
    }
    // The file is missing there, not the folder.
    const std::string dos_path = c.role == Role::kMachine ? "c:\\autoexec.bat" : "boot.dat";
    const std::string host_path =
        drive.root() + dos_path.substr(dos_path.find_last_of('\\') + 1);
    const std::string forecast =
        "startwright: " + dos_path + " (" + host_path + ") is missing: the run will stop there\n";
    const std::string line = "startwright: cannot open " + dos_path + " (" + host_path + "): ";
    EXPECT_EQ(result.status, 255) << c.name;
    EXPECT_EQ(result.out, kQuestions + expected::kWritingStartup + expected::OpenError(dos_path))
        << c.name;
    ASSERT_EQ(result.err.rfind(forecast, 0), 0u) << c.name << ": " << result.err;
    EXPECT_TRUE(SaysFileNotFound(result.err.substr(forecast.size()), line))
        << c.name << ": " << result.err;
    EXPECT_TRUE(fs::is_empty(empty)) << c.name;
  }
}

TEST(WindowsBuild, ADeviceNameAsADriveOrTheDataFolderIsRefusedBeforeAnyQuestion) {
  ONLY_FOR_THE_WINDOWS_BUILD();
  Machine machine;
  machine.dir().Write("a/AUTOEXEC.BAT", "old start-up file\r\n");
  const std::string folder = WindowsPath(machine.dir().path().string());
  enum class Role { kFloppy, kMachine, kData };
  struct Case {
    Role role;
    std::string path;
  } cases[] = {
      {Role::kFloppy, "CON"},          {Role::kFloppy, folder + "\\CON"},
      {Role::kFloppy, folder + "\\con.txt"}, {Role::kFloppy, folder + "\\CON."},
      {Role::kFloppy, "nul "},         {Role::kMachine, folder + "\\LPT1"},
      {Role::kMachine, "COM\xc2\xb2.dat"}, {Role::kData, "CONOUT$"},
      {Role::kData, folder + "\\aux"},
  };
  for (const Case& c : cases) {
    auto given = [&](Role role, const std::string& relative) {
      return role == c.role ? c.path : WindowsPath(machine.Path(relative));
    };
    ProcessResult result = machine.RunWithArguments(
        {"--drive", "c=" + given(Role::kMachine, "c"), "--drive", "a=" + given(Role::kFloppy, "a"),
         "--data", given(Role::kData, "data")},
        "n\nn\n2\n");
    const std::string refusal =
        c.role == Role::kData
            ? "'" + c.path + "' is a device, not a folder"
            : std::string("drive ") + (c.role == Role::kFloppy ? "A" : "C") + ": '" + c.path +
                  "' is a device, not a folder or a disk image";
    EXPECT_EQ(result.status, 2) << c.path;
    EXPECT_EQ(result.out, "") << c.path;
    EXPECT_EQ(result.err, "startwright: " + refusal + "\n") << c.path;
  }
  EXPECT_EQ(machine.Floppy("AUTOEXEC.BAT"), "old start-up file\r\n");
  EXPECT_FALSE(fs::exists(machine.Path("a/STARTWR.REC")));
}

TEST(WindowsBuild, FoldersFarPastTheOldPathLimitWork) {
  ONLY_FOR_THE_WINDOWS_BUILD();
  ScopedTempDir dir;
  std::string deep;
  while (deep.size() < 300) deep += "a-folder-name-thirty-characters/";
  dir.Write(deep + "c/AUTOEXEC.BAT", "lh c:\\mouse\\mouse.com\r\nc:\\dos\\smartdrv.exe\r\n");
  dir.Write(deep + "c/CONFIG.SYS", "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=40\r\n");
  dir.Write(deep + "data/boot.dat", "zandor1.dat\r\n@ECHO OFF\r\n*BREAK*\r\nquell2.dat\r\nFILES=30\r\n");
  dir.Write(deep + "data/include.lst", "MOUSE HIMEM\r\n");
  dir.Write(deep + "data/remove.lst", "");
  dir.Write(deep + "data/remove2.lst", "");
  dir.Folder(deep + "a");
  std::string root = (dir.path() / deep).string();
  ProcessResult result = RunProgram(
      {"--drive", "c=" + root + "c", "--drive", "a=" + root + "a", "--data", root + "data"},
      "n\nn\n2\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kQuestions + kWritingBoth);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadWholeFile(dir.path() / deep / "a" / "autoexec.bat"),
            "@ECHO OFF\r\nLH C:\\MOUSE\\MOUSE.COM\r\n");
  EXPECT_EQ(ReadWholeFile(dir.path() / deep / "a" / "config.sys"),
            "FILES=30\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n");
}

TEST(WindowsBuild, CtrlCWhileAnAnswerIsAwaitedEndsTheProgramAndTouchesNothing) {
  ONLY_FOR_THE_WINDOWS_BUILD();
  Machine machine;
  machine.dir().Write("a/AUTOEXEC.BAT", "old start-up file\r\n");
  machine.dir().Write("a/CONFIG.SYS", "old system file\r\n");
  const std::string kFirstQuestion = "Is Windows 95 installed on this machine (y/n)? ";
  // Wine turns SIGINT into Ctrl-C; the answer never comes.
  ProcessResult result =
      machine.Run("", {}, {.seconds = 30, .signal_number = SIGINT,
                           .signal_when = [&](const ProcessResult& so_far) {
                             return so_far.out.ends_with(kFirstQuestion);
                           }});
  // STATUS_CONTROL_C_EXIT, of which a Unix parent sees the low byte.
  EXPECT_EQ(result.status, 0xC000013A & 0xFF);
  EXPECT_EQ(result.out, kQuestions.substr(0, kQuestions.find(kFirstQuestion) + kFirstQuestion.size()));
  EXPECT_EQ(machine.Floppy("AUTOEXEC.BAT"), "old start-up file\r\n");
  EXPECT_EQ(machine.Floppy("CONFIG.SYS"), "old system file\r\n");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(machine.Path("a"))) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"AUTOEXEC.BAT", "CONFIG.SYS"}));
}

// A run that replaced the pair: the questions, both files written, nothing
// on standard error, and the new pair beside the user's file, nothing else.
void ExpectNewPair(const ProcessResult& result, const Machine& machine) {
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kQuestions + kWritingBoth);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(machine.FloppyFolder(), kNewFloppy);
}

// The computer's name as Wine gives it to Windows programs: the Unix host
// name up to its first dot.
std::string WineHostName() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  std::string host = name;
  return host.substr(0, host.find('.'));
}

// The record a run that `owner` names leaves while it writes the fresh files.
std::string RecordWhileWriting(const host::ProcessMark& owner) {
  builder::RecordSlot slot;
  slot.owner = host::FormatMark(owner);
  slot.phase = builder::Phase::kWriting;
  slot.files = {builder::ReplacedNames{"AUTOEXEC.BAT", true, "STARTWR1.NEW", "STARTWR1.OLD", {}, {}},
                builder::ReplacedNames{"config.sys", true, "STARTWR2.NEW", "STARTWR2.OLD", {}, {}}};
  return builder::EncodeNewRecord(slot);
}

TEST(WindowsBuild, ARecordIsFinishedOnlyWhenItsRunWasOfThisComputerAndHasEnded) {
  ONLY_FOR_THE_WINDOWS_BUILD();
  const std::string here = WineHostName();
  struct Case {
    const char* name;
    host::ProcessMark owner;
    bool finished;  // else it is left alone, and so is the floppy
  } cases[] = {
      // An id that Windows gives no process.
      {"a run of this computer that has ended", {"windows", here, "", 0xFFFFFFFCu, "1"}, true},
      {"a run of another computer", {"windows", "FAR-AWAY-PC", "", 0xFFFFFFFCu, "1"}, false},
      // A floppy folder that the Linux build shares.
      {"a run of the Linux build here", {"linux", here, "b0", 4242, "17"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine machine;
    machine.WriteOldFloppy();
    machine.dir().Write("a/STARTWR1.NEW", "half written\r\n");
    machine.dir().Write("a/STARTWR.REC", RecordWhileWriting(c.owner));
    const FloppyEntries before = machine.FloppyFolder();
    ProcessResult result = machine.Run("n\nn\n2\n");
    if (c.finished) {
      ExpectNewPair(result, machine);
      continue;
    }
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, kQuestions + expected::kWritingStartup +
                              expected::OpenError("a:\\autoexec.bat"));
    EXPECT_EQ(result.err, "startwright: drive A: is in use by startwright on " + c.owner.host +
                              " (process " + std::to_string(c.owner.pid) + ")\n");
    EXPECT_EQ(machine.FloppyFolder(), before);
  }
}

TEST(WindowsBuild, NamesThatDifferOnlyInCaseAreRefusedBeforeAnyChange) {
  ONLY_FOR_THE_WINDOWS_BUILD();
  // Wine shows a Unix folder as it is: entries whose names differ only in
  // case, which a Windows program cannot tell apart, stand side by side.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> floppy;
    std::string reported;  // the boot file the report names
    std::string line;
  } cases[] = {
      {"the system file",
       {{"autoexec.bat", "old autoexec\r\n"}, {"CONFIG.SYS", "one\r\n"}, {"config.sys", "two\r\n"}},
       "a:\\config.sys",
       "startwright: a:\\config.sys matches more than one file (CONFIG.SYS, config.sys): keep one"},
      {"the start-up file, three ways",
       {{"AUTOEXEC.BAT", "1\r\n"}, {"AutoExec.Bat", "2\r\n"}, {"autoexec.bat", "3\r\n"}},
       "a:\\autoexec.bat",
       "startwright: a:\\autoexec.bat matches more than one file (AUTOEXEC.BAT, AutoExec.Bat, "
       "autoexec.bat): keep one"},
      {"a temporary an earlier run's record names",
       {{"AUTOEXEC.BAT", "old autoexec\r\n"}, {"config.sys", "old config\r\n"},
        {"STARTWR1.NEW", "half written\r\n"}, {"startwr1.new", "mine\r\n"},
        {"STARTWR.REC", RecordWhileWriting({"windows", WineHostName(), "", 0xFFFFFFFCu, "1"})}},
       "a:\\autoexec.bat",
       "startwright: a:\\STARTWR1.NEW matches more than one file (STARTWR1.NEW, startwr1.new): keep "
       "one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine machine;
    for (const auto& [name, contents] : c.floppy) machine.dir().Write("a/" + name, contents);
    const auto before = machine.FloppyExactly();
    ProcessResult result = machine.Run("n\nn\n2\n");
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, kQuestions + expected::kWritingStartup + expected::OpenError(c.reported));
    EXPECT_EQ(result.err, c.line + "\n");
    EXPECT_EQ(machine.FloppyExactly(), before);
  }
}

TEST(WindowsBuild, ARunKilledWhileItWritesIsFinishedByTheNextOne) {
  ONLY_FOR_THE_WINDOWS_BUILD();
  // The record names the killed process as Windows knows it: the next run
  // must take it for ended, neither for running (it would wait for ever)
  // nor for another computer's (it would refuse the floppy).
  std::string long_startup;
  for (int i = 0; long_startup.size() < (24u << 20); ++i) {
    long_startup += "lh c:\\mouse\\mouse.com /y " + std::to_string(i) + "\r\n";
  }
  for (const char* once_there : {"STARTWR1.NEW", "STARTWR2.NEW"}) {
    SCOPED_TRACE(once_there);
    Machine machine;
    machine.WriteOldFloppy();
    machine.dir().Write("c/AUTOEXEC.BAT", long_startup);
    machine.dir().Write("c/Config.Sys", long_startup);
    const fs::path trigger = machine.Path("a") + "/" + once_there;
    ProcessResult killed = machine.Run(
        "n\nn\n2\n", {},
        {.signal_number = SIGKILL,
         .signal_when = [&](const ProcessResult&) { return fs::exists(trigger); }});
    ASSERT_EQ(killed.signal, SIGKILL) << "the run ended before it was killed";
    ASSERT_TRUE(fs::exists(machine.Path("a/STARTWR.REC")));

    Machine plain;  // the machine's usual start-up files, for the next run
    fs::copy_file(plain.Path("c/AUTOEXEC.BAT"), machine.Path("c/AUTOEXEC.BAT"),
                  fs::copy_options::overwrite_existing);
    fs::copy_file(plain.Path("c/Config.Sys"), machine.Path("c/Config.Sys"),
                  fs::copy_options::overwrite_existing);
    ProcessResult next = machine.Run("n\nn\n2\n");
    ExpectNewPair(next, machine);
  }
}

// Standard error as the tests expect it: each line, and its line break.
std::string ErrorLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Wine's words for a file that another program holds without sharing what
// is asked of it.
const std::string kHeld = "Sharing violation.";
// What a run that leaves its record for a held file says of the record.
const std::string kKeptRecord = "startwright: a:\\STARTWR.REC is kept (" + kHeld +
                                "): the next run finishes what this one could not";

// The floppy folder without the record, which names the process that made
// it; and whether the record was there.
FloppyEntries WithoutRecord(FloppyEntries entries, bool& record) {
  record = entries.erase("STARTWR.REC") == 1;
  return entries;
}

TEST(WindowsBuild, AFileAnotherProgramHoldsAMomentIsWaitedFor) {
  ONLY_FOR_THE_WINDOWS_BUILD();
  const std::string program = std::getenv("STARTWRIGHT_TEST_PROGRAM");
  // Held from the moment it appears, with reading (1) or reading and
  // writing (3) shared, never deletion; let go 50 or 400 ms later, within
  // the program's retries.
  for (const char* name : {"STARTWR1.NEW", "STARTWR2.NEW", "STARTWR1.OLD", "STARTWR2.OLD"}) {
    for (int share : {1, 3}) {
      for (int milliseconds : {50, 400}) {
        SCOPED_TRACE(std::string(name) + ", share mode " + std::to_string(share) + ", " +
                     std::to_string(milliseconds) + " ms");
        Machine machine;
        machine.WriteOldFloppy();
        FileHolder holder(program, AsProgramSeesIt(machine.Path("a")) + "\\" + name, share);
        ASSERT_TRUE(holder.started()) << "hold_file.exe beside " << program;
        std::thread letting_go([&] {
          if (holder.WaitUntilHeld(60)) ::usleep(milliseconds * 1000);
          holder.LetGo();
        });
        ProcessResult result = machine.Run("n\nn\n2\n");
        letting_go.join();
        EXPECT_EQ(holder.Finish(), 0) << "the file was never held";
        ExpectNewPair(result, machine);
      }
    }
  }
}

TEST(WindowsBuild, AFileHeldPastTheRetriesLeavesTheOldPairOrSaysWhatTheNextRunPutsRight) {
  ONLY_FOR_THE_WINDOWS_BUILD();
  const std::string program = std::getenv("STARTWRIGHT_TEST_PROGRAM");
  // The new boot files, at their temporaries' names.
  const std::string kNewStartup = kNewFloppy.at("AUTOEXEC.BAT");
  const std::string kNewSystem = kNewFloppy.at("CONFIG.SYS");
  struct Case {
    const char* name;
    std::vector<const char*> held;  // held until the run has ended
    int status;
    std::string out;
    // The lines on standard error, with HOST for the floppy folder as the
    // program sees it.
    std::vector<std::string> err;
    FloppyEntries floppy;  // without the record, which stays where anything is left
  } cases[] = {
      {"the start-up file's temporary",
       {"STARTWR1.NEW"},
       255,
       kQuestions + kWritingBoth + expected::WriteError("a:\\autoexec.bat"),
       {"startwright: cannot write a:\\autoexec.bat (HOST\\AUTOEXEC.BAT): " + kHeld,
        kKeptRecord,
        "startwright: a:\\STARTWR1.NEW is kept with it"},
       [&] {
         FloppyEntries floppy = kOldFloppy;
         floppy["STARTWR1.NEW"] = kNewStartup;
         return floppy;
       }()},
      {"the system file's temporary",
       {"STARTWR2.NEW"},
       255,
       kQuestions + kWritingBoth + expected::WriteError("a:\\config.sys"),
       {"startwright: cannot write a:\\config.sys (HOST\\config.sys): " + kHeld, kKeptRecord,
        "startwright: a:\\STARTWR2.NEW is kept with it"},
       [&] {
         FloppyEntries floppy = kOldFloppy;
         floppy["STARTWR2.NEW"] = kNewSystem;
         return floppy;
       }()},
      // Once both new files stand, the run goes forward.
      {"the old start-up file",
       {"STARTWR1.OLD"},
       0,
       kQuestions + kWritingBoth,
       {"startwright: cannot remove a:\\STARTWR1.OLD (HOST\\STARTWR1.OLD): " + kHeld +
            "; the next run removes it",
        kKeptRecord},
       [&] {
         FloppyEntries floppy = kNewFloppy;
         floppy["STARTWR1.OLD"] = kOldFloppy.at("AUTOEXEC.BAT");
         return floppy;
       }()},
      {"the old system file",
       {"STARTWR2.OLD"},
       0,
       kQuestions + kWritingBoth,
       {"startwright: cannot remove a:\\STARTWR2.OLD (HOST\\STARTWR2.OLD): " + kHeld +
            "; the next run removes it",
        kKeptRecord},
       [&] {
         FloppyEntries floppy = kNewFloppy;
         floppy["STARTWR2.OLD"] = kOldFloppy.at("CONFIG.SYS");
         return floppy;
       }()},
      // The undo cannot put an old file back: it stays aside, and its boot
      // file is missing until the next run.
      {"the system file's temporary and its old file",
       {"STARTWR2.NEW", "STARTWR2.OLD"},
       255,
       kQuestions + kWritingBoth + expected::WriteError("a:\\config.sys"),
       {"startwright: cannot write a:\\config.sys (HOST\\config.sys): " + kHeld, kKeptRecord,
        "startwright: a:\\STARTWR2.NEW is kept with it",
        "startwright: a:\\config.sys stays at a:\\STARTWR2.OLD (" + kHeld +
            "): the next run puts it back"},
       [&] {
         FloppyEntries floppy = kOldFloppy;
         floppy.erase("CONFIG.SYS");
         floppy["STARTWR2.OLD"] = kOldFloppy.at("CONFIG.SYS");
         floppy["STARTWR2.NEW"] = kNewSystem;
         return floppy;
       }()},
      {"the system file's temporary and the old start-up file",
       {"STARTWR2.NEW", "STARTWR1.OLD"},
       255,
       kQuestions + kWritingBoth + expected::WriteError("a:\\config.sys"),
       {"startwright: cannot write a:\\config.sys (HOST\\config.sys): " + kHeld,
        kKeptRecord,
        "startwright: a:\\STARTWR1.NEW is kept with it",
        "startwright: a:\\AUTOEXEC.BAT stays at a:\\STARTWR1.OLD (" + kHeld +
            "): the next run puts it back",
        "startwright: a:\\STARTWR2.NEW is kept with it"},
       [&] {
         FloppyEntries floppy = kOldFloppy;
         floppy.erase("AUTOEXEC.BAT");
         floppy["STARTWR1.OLD"] = kOldFloppy.at("AUTOEXEC.BAT");
         floppy["STARTWR1.NEW"] = kNewStartup;
         floppy["STARTWR2.NEW"] = kNewSystem;
         return floppy;
       }()},
  };
  for (const Case& c : cases) {
    for (int share : {1, 3}) {
      SCOPED_TRACE(std::string(c.name) + ", share mode " + std::to_string(share));
      Machine machine;
      machine.WriteOldFloppy();
      const std::string host = AsProgramSeesIt(machine.Path("a"));
      std::vector<std::unique_ptr<FileHolder>> holders;
      for (const char* name : c.held) {
        holders.push_back(std::make_unique<FileHolder>(program, host + "\\" + name, share));
        ASSERT_TRUE(holders.back()->started()) << "hold_file.exe beside " << program;
      }
      ProcessResult result = machine.Run("n\nn\n2\n");
      for (const auto& holder : holders) {
        EXPECT_EQ(holder->Finish(), 0) << "a file was never held";
      }
      std::vector<std::string> err;
      for (std::string line : c.err) {
        for (std::size_t at; (at = line.find("HOST")) != std::string::npos;) {
          line.replace(at, 4, host);
        }
        err.push_back(line);
      }
      bool record = false;
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(result.out, c.out);
      EXPECT_EQ(result.err, ErrorLines(err));
      EXPECT_EQ(WithoutRecord(machine.FloppyFolder(), record), c.floppy);
      EXPECT_TRUE(record);
      // Without the hold, the next run puts right what was left, then
      // makes its own pair.
      ProcessResult next = machine.Run("n\nn\n2\n");
      ExpectNewPair(next, machine);
    }
  }
}

TEST(WindowsBuild, CtrlCWhileAHeldFileIsWaitedForEndsTheWaitAndTheUndoRuns) {
  ONLY_FOR_THE_WINDOWS_BUILD();
  const std::string program = std::getenv("STARTWRIGHT_TEST_PROGRAM");
  Machine machine;
  machine.WriteOldFloppy();
  const std::string host = AsProgramSeesIt(machine.Path("a"));
  FileHolder holder(program, host + "\\STARTWR2.NEW", 1);
  ASSERT_TRUE(holder.started()) << "hold_file.exe beside " << program;
  // The old system file goes aside just before its temporary, which is
  // held, is to take its place: Ctrl-C comes a moment into the waits that
  // follow. Were the waits not ended, the step would be reported failed.
  const fs::path aside = machine.Path("a/STARTWR2.OLD");
  std::optional<std::chrono::steady_clock::time_point> seen;
  ProcessResult result = machine.Run(
      "n\nn\n2\n", {},
      {.seconds = 30, .signal_number = SIGINT, .signal_when = [&](const ProcessResult&) {
         if (!seen && fs::exists(aside)) seen = std::chrono::steady_clock::now();
         return seen && std::chrono::steady_clock::now() - *seen > std::chrono::milliseconds(100);
       }});
  EXPECT_EQ(holder.Finish(), 0) << "the file was never held";
  EXPECT_EQ(result.status, 0xC000013A & 0xFF);
  EXPECT_EQ(result.out, kQuestions + kWritingBoth);
  EXPECT_EQ(result.err,
            ErrorLines({kKeptRecord, "startwright: a:\\STARTWR2.NEW is kept with it"}));
  bool record = false;
  FloppyEntries expected = kOldFloppy;
  expected["STARTWR2.NEW"] = kNewFloppy.at("CONFIG.SYS");
  EXPECT_EQ(WithoutRecord(machine.FloppyFolder(), record), expected);
  EXPECT_TRUE(record);
}

}  // namespace

namespace {

TEST(WindowsBuild, TheZipUnpackedAnywhereFindsItsOwnData) {
  ONLY_FOR_THE_WINDOWS_BUILD();
  // The .zip is made beside the program by the target windows_zip.
  const fs::path program = std::getenv("STARTWRIGHT_TEST_PROGRAM");
  fs::path zip;
  for (const auto& entry : fs::directory_iterator(program.parent_path())) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("startwright-") && name.ends_with("-windows.zip")) zip = entry.path();
  }
  if (zip.empty()) GTEST_SKIP() << "no .zip beside " << program << " (make the target windows_zip)";
  // Unpacked where a user's folder may be named in any letters. Wine spells
  // Unix names in the locale's character set: one that has them all.
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ScopedTempDir place;
  const fs::path folder = place.Folder("Start Wright \xc3\xbc Jos\xc3\xa9 \xce\xa9 \xe6\x97\xa5");
  std::string unpack = std::string("cd \"") + folder.string() + "\" && \"" + STARTWRIGHT_CMAKE +
                       "\" -E tar xf \"" + zip.string() + "\"";
  ASSERT_EQ(std::system(unpack.c_str()), 0);
  // One folder, named as the README's steps name it, whatever the version.
  const fs::path unpacked = folder / "startwright";
  ASSERT_TRUE(fs::exists(unpacked / "startwright.exe"));
  ASSERT_TRUE(fs::exists(unpacked / "README.TXT"));
  ASSERT_TRUE(fs::exists(unpacked / "LICENSE.TXT"));
  const std::string exe = (unpacked / "startwright.exe").string();
  ProcessResult help = RunProcess(WineLoader(), {exe, "--help"}, "");
  EXPECT_EQ(help.status, 0) << help.err;
  // Windows text: every line ends CR LF.
  std::string usage;
  for (char c : host::UsageText(WindowsPath((unpacked / "data").string()))) {
    if (c == '\n') usage += '\r';
    usage += c;
  }
  EXPECT_EQ(help.out, usage);
  ScopedTempDir floppy;
  const fs::path source = STARTWRIGHT_SOURCE_DIR;
  ProcessResult result = RunProcess(
      WineLoader(),
      {exe, "--drive", "c=" + WindowsPath((source / "examples/plain-dos").string()),
       "--drive", "a=" + WindowsPath(floppy.path().string())},
      "n\ny\n2\n");
  EXPECT_EQ(result.status, 0) << result.err;
  for (const char* file : {"autoexec.bat", "config.sys"}) {
    EXPECT_EQ(ReadFileAnyCase(floppy.path(), file),
              ReadWholeFile(source / "tests/expected/plain-dos/n-y-2" / file))
        << file;
  }
}

}  // namespace
