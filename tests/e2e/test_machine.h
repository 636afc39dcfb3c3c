#ifndef STARTWRIGHT_TESTS_E2E_TEST_MACHINE_H_
#define STARTWRIGHT_TESTS_E2E_TEST_MACHINE_H_

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "program_under_test.h"
#include "scoped_temp_dir.h"

// A small machine: drive C with mixed-case names, the data folder, drive A.
class Machine {
 public:
  Machine() {
    dir_.Write("c/AUTOEXEC.BAT",
               "@ECHO OFF\r\nPROMPT $p$g\r\nlh c:\\mouse\\mouse.com\r\n"
               "LH C:\\DOS\\MSCDEX.EXE /D:MSCD001\r\nSET BLASTER=A220 I5 D1 T4\r\n"
               "C:\\DOS\\SMARTDRV.EXE\r\nwin");
    dir_.Write("c/Config.Sys",
               "DEVICE=C:\\DOS\\HIMEM.SYS\r\ndevice=c:\\dos\\emm386.exe noems\r\n"
               "DEVICEHIGH=C:\\CDROM\\ATAPI.SYS /D:MSCD001\r\nFILES=40\r\n"
               "COUNTRY=049,437,C:\\DOS\\COUNTRY.SYS\r\n");
    dir_.Write("data/boot.dat",
               "// sections of the test machine\r\n"
               "zandor1.dat\r\n@ECHO OFF\r\nPROMPT $P$G\r\n*BREAK*\r\n"
               "quell2.dat\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n// no EMS\r\nFILES=30\r\n*BREAK*\r\n"
               "quell3.dat\r\nDEVICE=C:\\WINDOWS\\HIMEM.SYS\r\n*BREAK*\r\n");
    dir_.Write("data/include.lst", "// what a game can use\r\nMOUSE MSCDEX BLASTER\r\nATAPI COUNTRY\r\n");
    dir_.Write("data/remove.lst", "SMARTDRV\r\n");
    dir_.Write("data/remove2.lst", "SMARTDRV MSCDEX ATAPI\r\n");
    dir_.Folder("a");
  }

  // The options that give the program this machine's drives and data.
  std::vector<std::string> Arguments() const {
    return {"--drive", "c=" + Path("c"), "--drive", "A=" + Path("a"), "--data", Path("data")};
  }
  ProcessResult Run(const std::string& input, std::vector<std::string> extra = {},
                    const ProcessLimits& limits = {}) const {
    std::vector<std::string> arguments = Arguments();
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunProgram(arguments, input, limits);
  }
  ProcessResult RunWithArguments(const std::vector<std::string>& arguments,
                                 const std::string& input) const {
    return RunProgram(arguments, input);
  }

  std::string Path(const std::string& relative) const { return (dir_.path() / relative).string(); }
  // The floppy file of that DOS name, whatever the case of its host name.
  std::string Floppy(const std::string& name) const { return ReadFileAnyCase(dir_.path() / "a", name); }
  // Everything on the floppy, by upper-case name: files with their bytes,
  // links and folders as such.
  std::map<std::string, std::string> FloppyFolder() const {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "a")) {
      std::string contents = entry.is_symlink() ? "<link to " + std::filesystem::read_symlink(entry).string() + ">"
                             : entry.is_directory()    ? "<folder>"
                             : entry.is_regular_file() ? ReadWholeFile(entry.path())
                                                       : "<special file>";
      entries[UpperCase(entry.path().filename().string())] = contents;
    }
    return entries;
  }
  // A floppy written before, with a file of the user's beside, and nothing
  // else.
  void WriteOldFloppy() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "a")) {
      std::filesystem::remove_all(entry.path());
    }
    dir_.Write("a/AUTOEXEC.BAT", "old autoexec\r\n");
    dir_.Write("a/config.sys", "old config\r\n");
    dir_.Write("a/games.txt", "mine\r\n");
  }
  // The floppy's entries under their exact host names.
  std::map<std::string, std::string> FloppyExactly() const {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "a")) {
      entries[entry.path().filename().string()] =
          ReadWholeFile(entry.path());
    }
    return entries;
  }
  const ScopedTempDir& dir() const { return dir_; }

  static std::string UpperCase(std::string name) {
    for (char& c : name) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return name;
  }

 private:
  ScopedTempDir dir_;
};

using FloppyEntries = std::map<std::string, std::string>;

inline const FloppyEntries kOldFloppy = {{"AUTOEXEC.BAT", "old autoexec\r\n"},
                                         {"CONFIG.SYS", "old config\r\n"},
                                         {"GAMES.TXT", "mine\r\n"}};

inline const std::string kStartupNoCdRom = "@ECHO OFF\r\nPROMPT $P$G\r\nLH C:\\MOUSE\\MOUSE.COM\r\n"
                                    "SET BLASTER=A220 I5 D1 T4\r\n";
inline const std::string kSystemNoCdRom = "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n"
                                   "COUNTRY=049,437,C:\\DOS\\COUNTRY.SYS\r\n";
inline const FloppyEntries kNewFloppy = {{"AUTOEXEC.BAT", kStartupNoCdRom},
                                         {"CONFIG.SYS", kSystemNoCdRom},
                                         {"GAMES.TXT", "mine\r\n"}};

#endif  // STARTWRIGHT_TESTS_E2E_TEST_MACHINE_H_
