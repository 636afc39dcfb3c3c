#ifndef STARTWRIGHT_TESTS_E2E_TEST_MACHINE_H_
#define STARTWRIGHT_TESTS_E2E_TEST_MACHINE_H_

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

  ProcessResult Run(const std::string& input, std::vector<std::string> extra = {},
                    ProcessLimits limits = {}) const {
    std::vector<std::string> arguments = {"--drive", "c=" + Path("c"), "--drive",
                                          "A=" + Path("a"), "--data", Path("data")};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunProgram(arguments, input, limits);
  }
  ProcessResult RunWithArguments(const std::vector<std::string>& arguments,
                                 const std::string& input) const {
    return RunProgram(arguments, input);
  }

  std::string Path(const std::string& relative) const { return (dir_.path() / relative).string(); }
  std::string Floppy(const std::string& name) const { return ReadWholeFile(dir_.path() / "a" / name); }
  const ScopedTempDir& dir() const { return dir_; }

 private:
  ScopedTempDir dir_;
};

inline const std::string kStartupNoCdRom = "@ECHO OFF\r\nPROMPT $P$G\r\nLH C:\\MOUSE\\MOUSE.COM\r\n"
                                    "SET BLASTER=A220 I5 D1 T4\r\n";
inline const std::string kSystemNoCdRom = "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n"
                                   "COUNTRY=049,437,C:\\DOS\\COUNTRY.SYS\r\n";

#endif  // STARTWRIGHT_TESTS_E2E_TEST_MACHINE_H_
