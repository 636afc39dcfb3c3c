// scripts/dosbox-run, the runner of the DOS build under DOSBox: it checks
// its command line as the host program checks its own, and refuses what
// DOSBox 0.74 cannot mount, before DOSBox starts: one line on standard
// error, status 2, nothing on standard output, nothing written. A stand-in
// for DOSBox on PATH tells whether the runner started it. One good run
// goes through the real DOSBox where it is installed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "program_process.h"
#include "scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = STARTWRIGHT_SOURCE_DIR;
const std::string kRunner = (kSource / "scripts/dosbox-run").string();
const std::string kAnswers = "n\ny\n2\n";

// The settings of the runner that the tests' own environment may hold.
const std::vector<std::string> kClearSettings = {
    "-u", "STARTWRIGHT_DOSBOX_SECONDS", "-u", "STARTWRIGHT_DOSBOX_CYCLES",
    "-u", "STARTWRIGHT_DOSBOX_USER",    "-u", "STARTWRIGHT_DOSBOX_REPEAT"};

// A floppy image's boot sector with only the BPB of a 1.44 MB floppy, and
// no 55 AA signature, as some formatters leave it.
std::string BareBootSector() {
  std::string sector(512, '\0');
  auto put16 = [&](std::size_t at, unsigned value) {
    sector[at] = static_cast<char>(value & 0xFF);
    sector[at + 1] = static_cast<char>(value >> 8);
  };
  put16(11, 512);         // bytes per sector
  sector[13] = 1;         // sectors per cluster
  put16(14, 1);           // reserved sectors
  sector[16] = 2;         // FATs
  put16(17, 224);         // root entries
  put16(19, 2880);        // sectors
  sector[21] = '\xF0';    // media byte
  put16(22, 9);           // sectors per FAT
  put16(24, 18);          // sectors per track
  put16(26, 2);           // heads
  return sector;
}

// Drive folders, a data folder and odd paths for drives, a stand-in DOS
// build, and a stand-in DOSBox that notes that it was started and ends
// (the runner then finds no status of the program).
class RunnerPlace {
 public:
  RunnerPlace() {
    dir_.Write("c/AUTOEXEC.BAT", "@ECHO OFF\r\n");
    dir_.Folder("a");
    dir_.Folder("e");
    fs::copy(kSource / "data", dir_.Folder("data"));
    dir_.Write("STARTWR.COM", "not run");
    ::mkfifo(Path("fifo").c_str(), 0644);
    // Of a floppy's size: all zeros; a floppy of DOS 1, whose layout is in
    // no boot sector, only in the first byte of its FAT; a bare BPB.
    fs::resize_file(dir_.Write("zero.img", ""), 1474560);
    fs::resize_file(dir_.Write("dos1.img", std::string(512, '\0') + "\xFE\xFF\xFF"), 163840);
    fs::resize_file(dir_.Write("bare.img", BareBootSector()), 1474560);
    dir_.Write("odd.img", std::string(1000, 'x'));
    fs::create_symlink(Path("zero.img"), Path("zero-link.img"));
    dir_.Folder("q\"x");
    dir_.Write("bin/dosbox", "#!/bin/sh\n: >'" + Path("started") + "'\n");
    fs::permissions(Path("bin/dosbox"), fs::perms::owner_all);
    // A PATH with what the runner needs before it looks for DOSBox, and
    // no DOSBox.
    for (const char* tool : {"bash", "dirname", "stat", "od", "realpath", "id"}) {
      fs::create_symlink(Which(tool), dir_.Folder("tools") / tool);
    }
  }

  std::string Path(const std::string& relative) const { return (dir_.path() / relative).string(); }

  // Runs the runner in `folder` with the stand-in DOSBox first on PATH (or
  // with `path` as PATH), the program the stand-in DOS build, and
  // `settings` (NAME=VALUE) in its environment.
  ProcessResult Run(const std::vector<std::string>& arguments, const std::vector<std::string>& settings = {},
                    const std::string& path = "", const std::string& folder = "") const {
    const char* inherited = std::getenv("PATH");
    std::vector<std::string> command = kClearSettings;
    command.push_back("-C");
    command.push_back(folder.empty() ? dir_.path().string() : folder);
    command.push_back("PATH=" + (path.empty() ? Path("bin") + ":" + (inherited ? inherited : "") : path));
    command.insert(command.end(), settings.begin(), settings.end());
    command.insert(command.end(), {kRunner, "--program", Path("STARTWR.COM")});
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProcess("/usr/bin/env", command, kAnswers);
  }

  bool DosboxStarted() const { return fs::exists(Path("started")); }
  void ForgetDosbox() const { fs::remove(Path("started")); }
  bool DrivesUntouched() const {
    return fs::is_empty(Path("a")) && fs::is_empty(Path("e")) &&
           ReadWholeFile(Path("c/AUTOEXEC.BAT")) == "@ECHO OFF\r\n";
  }

 private:
  static fs::path Which(const std::string& tool) {
    for (const char* folder : {"/usr/bin", "/bin", "/usr/local/bin"}) {
      if (fs::exists(fs::path(folder) / tool)) return fs::path(folder) / tool;
    }
    return tool;
  }

  ScopedTempDir dir_;
};

// A folder whose path is longer than DOSBox 0.74 mounts (238 characters).
std::string LongFolder(const RunnerPlace& place) {
  std::string path = place.Path("long");
  while (path.size() <= 238) path += "/" + std::string(40, 'x');
  fs::create_directories(path);
  return path;
}

// `arguments` with every letter but Y (and Z, DOSBox's own) and those it
// maps already mapped to `folder`: one letter is left for the runner.
std::vector<std::string> EveryLetterButY(std::vector<std::string> arguments, const std::string& folder) {
  for (char letter : std::string("BDEFGHIJKLMNOPQRSTUVWX")) {
    arguments.insert(arguments.end(), {"--drive", std::string(1, letter) + "=" + folder});
  }
  return arguments;
}

TEST(DosboxRunner, ABadCommandLineIsOneLineBeforeDosboxStarts) {
  RunnerPlace place;
  const std::string c = "c=" + place.Path("c"), a = "a=" + place.Path("a");
  const std::string data = place.Path("data"), missing = place.Path("missing");
  const std::string long_folder = LongFolder(place);
  const std::string kSame = "; the floppy's files would overwrite the machine's own";
  const std::string kNoBootSector =
      "' has no FAT boot sector DOSBox can mount (0 bytes per sector); give a FAT floppy image, "
      "such as one mformat -C -f 1440 makes";
  // Every letter but Y mapped leaves one for the runner's own files, and
  // none for the data folder.
  const std::vector<std::string> all_but_y =
      EveryLetterButY({"--drive", c, "--drive", a, "--data", data}, place.Path("e"));
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
    std::vector<std::string> settings = {};
  } cases[] = {
      // The host program's own checks, in its words.
      {{}, "drive C: has no folder; map one with --drive c=FOLDER"},
      {{"--drive", a, "--data", data}, "drive C: has no folder; map one with --drive c=FOLDER"},
      {{"--drive", c, "--data", data}, "drive A: has no folder; map one with --drive a=FOLDER"},
      {{"--drive", c, "--drive", "a=" + missing}, "drive A: folder '" + missing + "' does not exist"},
      {{"--drive", c, "--drive", a, "--drive", "d=" + missing}, "drive D: folder '" + missing + "' does not exist"},
      {{"--drive", c, "--drive", a, "--data", missing}, "data folder '" + missing + "' does not exist"},
      {{"--drive", c, "--drive", a, "--data", place.Path("odd.img")},
       "data folder '" + place.Path("odd.img") + "' is not a folder"},
      {{"--drive", c, "--drive", a, "--data", place.Path("fifo")},
       "data folder '" + place.Path("fifo") + "' is not a folder"},
      {{"--drive", c, "--drive", "a=" + place.Path("c")}, "drives A: and C: are the same folder" + kSame},
      {{"--drive", c, "--drive", "a=" + place.Path("c") + "/."}, "drives A: and C: are the same folder" + kSame},
      {{"--drive", "c=" + place.Path("zero.img"), "--drive", "a=" + place.Path("zero-link.img")},
       "drives A: and C: are the same image" + kSame},
      {{"--drive", c, "--drive", "C=" + place.Path("e"), "--drive", a}, "drive C: given twice"},
      {{"--drive", a, "--drive", c, "--drive", "A=" + place.Path("e")}, "drive A: given twice"},
      {{"--drive", c, "--drive", "a=" + place.Path("fifo")},
       "drive A: '" + place.Path("fifo") + "' cannot be opened: neither a folder nor a disk image"},
      {{"--drive", c, "--drive", a, "--drive", "b=/dev/null"},
       "drive B: '/dev/null' cannot be opened: neither a folder nor a disk image"},
      {{"--help", "--bogus"}, "unknown option '--bogus' (try --help)"},
      {{"--drive", c, "--drive", a, "stray"}, "unknown option 'stray' (try --help)"},
      {{"--drive", c, "--drive"}, "--drive needs a value (try --help)"},
      {{"--drive", "c"}, "--drive wants LETTER=FOLDER, got 'c'"},
      {{"--drive", "1=" + place.Path("c")}, "--drive wants a drive letter A to Z, got '1=" + place.Path("c") + "'"},
      {{"--drive", c, "--drive", a, "--data="}, "--data needs a folder"},
      // What only DOSBox cannot take.
      {{"--drive", "c=" + place.Path("zero.img"), "--drive", a},
       "drive C: '" + place.Path("zero.img") + "' is a file; only drive A may be a disk image (a floppy's)"},
      {{"--drive", c, "--drive", "a=" + place.Path("odd.img")},
       "drive A: '" + place.Path("odd.img") + "' (1000 bytes) is not a floppy image of 160 KB to 2.88 MB"},
      {{"--drive", c, "--drive", "a=" + place.Path("zero.img")}, "drive A: '" + place.Path("zero.img") + kNoBootSector},
      {{"--drive", c, "--drive", "a=" + place.Path("dos1.img")}, "drive A: '" + place.Path("dos1.img") + kNoBootSector},
      {{"--drive", c, "--drive", "a=" + long_folder},
       "drive A: folder '" + long_folder + "' cannot be mounted: its path is " +
           std::to_string(long_folder.size()) + " characters long; DOSBox 0.74 mounts at most 238"},
      {{"--drive", c, "--drive", a, "--data", long_folder},
       "data folder '" + long_folder + "' cannot be mounted: its path is " +
           std::to_string(long_folder.size()) + " characters long; DOSBox 0.74 mounts at most 238"},
      {{"--drive", c, "--drive", "a=" + place.Path("q\"x")},
       "drive A: folder '" + place.Path("q\"x") + "' cannot be mounted: DOSBox takes no \" in a path"},
      {{"--drive", c, "--drive", a, "--drive", "z=" + place.Path("e")},
       "drive Z: cannot be mapped: DOSBox keeps it for its own programs"},
      {all_but_y, "no drive letter is left for the runner's own files; map fewer drives"},
      {{"--drive", c, "--drive", a, "--program", missing},
       "no DOS build at '" + missing + "' (build it with cmake --toolchain cmake/dos.cmake)"},
      {{"--drive", c, "--drive", a},
       "STARTWRIGHT_DOSBOX_SECONDS wants a number of seconds above 0, got '0'",
       {"STARTWRIGHT_DOSBOX_SECONDS=0"}},
      {{"--drive", c, "--drive", a},
       "STARTWRIGHT_DOSBOX_REPEAT wants a number of runs above 0, got 'x'",
       {"STARTWRIGHT_DOSBOX_REPEAT=x"}},
      {{"--drive", c, "--drive", a},
       "STARTWRIGHT_DOSBOX_USER: no user 'no such user'",
       {"STARTWRIGHT_DOSBOX_USER=no such user"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    ProcessResult result = place.Run(c.arguments, c.settings);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "dosbox-run: " + c.error + "\n");
    EXPECT_FALSE(place.DosboxStarted());
    EXPECT_TRUE(place.DrivesUntouched());
  }
  // Without DOSBox, good arguments are as bad.
  ProcessResult result = place.Run({"--drive", c, "--drive", a}, {}, place.Path("tools"));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "dosbox-run: dosbox is not installed\n");
}

TEST(DosboxRunner, GoodArgumentsStartDosbox) {
  RunnerPlace place;
  const std::string c = "c=" + place.Path("c"), a = "a=" + place.Path("a");
  // Every letter but Y mapped, with the data folder one of theirs.
  const std::vector<std::string> all_but_y =
      EveryLetterButY({"--drive", c, "--drive", a, "--data", place.Path("e")}, place.Path("e"));
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
  } cases[] = {
      {"folders", {"--drive", c, "--drive", a, "--data", place.Path("data")}},
      {"the data folder by default", {"--drive", c, "--drive", a}},
      {"the data folder drive C's", {"--drive", c, "--drive", a, "--data", place.Path("c")}},
      {"an image with a BPB and no signature", {"--drive", c, "--drive", "a=" + place.Path("bare.img")}},
      {"every letter but Y, the data folder a drive's", all_but_y},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    place.ForgetDosbox();
    ProcessResult result = place.Run(c.arguments);
    // The stand-in leaves no status of the program.
    EXPECT_EQ(result.status, 125);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
              "dosbox-run: DOSBox ended (0) without the program's status; its log:");
    EXPECT_TRUE(place.DosboxStarted());
  }
}

TEST(DosboxRunner, HelpIsOnStandardOutputUnderEitherName) {
  RunnerPlace place;
  ProcessResult help = place.Run({"--drive", "c=" + place.Path("missing"), "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_NE(help.out.find("\n  -h, --help "), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("default: the current folder"), std::string::npos) << help.out;
  ProcessResult short_help = place.Run({"-h"});
  EXPECT_EQ(short_help.status, 0);
  EXPECT_EQ(short_help.out, help.out);
  EXPECT_FALSE(place.DosboxStarted());
}

// The DOS build under the real DOSBox on the plain example machine gives
// what the host build gives, with the data folder given or the current one.
TEST(DosboxRunner, AGoodRunUnderDosboxGivesWhatTheHostBuildGives) {
  const char* chosen = std::getenv("STARTWRIGHT_TEST_PROGRAM");
  const fs::path program = chosen ? fs::path(chosen) : kSource / "build-dos/STARTWR.COM";
  if (std::system("command -v dosbox >/dev/null 2>&1") != 0) GTEST_SKIP() << "DOSBox is not installed";
  if (program.extension() != ".COM" || !fs::exists(program)) GTEST_SKIP() << "no DOS build at " << program;
  ScopedTempDir dir;
  const std::string c = "c=" + (kSource / "examples/plain-dos").string();
  const fs::path expected = kSource / "tests/expected/plain-dos/n-y-2";
  ProcessResult host = RunProcess(STARTWRIGHT_BINARY, {"--drive", c, "--drive", "a=" + dir.Folder("host").string(),
                                                       "--data", (kSource / "data").string()},
                                  kAnswers);
  ASSERT_EQ(host.status, 0) << host.err;
  for (bool data_given : {true, false}) {
    SCOPED_TRACE(data_given ? "--data" : "the current folder");
    const fs::path floppy = dir.Folder(data_given ? "given" : "current");
    std::vector<std::string> command = kClearSettings;
    command.insert(command.end(), {"-C", (kSource / "data").string(), kRunner, "--program", program.string(),
                                   "--drive", c, "--drive", "a=" + floppy.string()});
    if (data_given) command.insert(command.end(), {"--data", (kSource / "data").string()});
    ProcessResult dos = RunProcess("/usr/bin/env", command, kAnswers);
    EXPECT_EQ(dos.status, 0);
    EXPECT_EQ(dos.err, "");
    EXPECT_EQ(dos.out, host.out);
    EXPECT_EQ(ReadFileAnyCase(floppy, "autoexec.bat"), ReadWholeFile(expected / "autoexec.bat"));
    EXPECT_EQ(ReadFileAnyCase(floppy, "config.sys"), ReadWholeFile(expected / "config.sys"));
  }
}

}  // namespace
