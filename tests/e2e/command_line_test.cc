// The host program's command line: what it refuses before asking anything,
// what it answers at once, where it finds its data, and paths of any length.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>

#include "expected_console.h"
#include "host/command_line.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = STARTWRIGHT_SOURCE_DIR;

// Each case pairs an argument list with the one message it must give. Several hold more than one
// reason to refuse or answer, and so fix the order of the checks: with no arguments both drives
// lack a folder, yet C: is named. A bad option or a missing value wins over --help and --version,
// even when those come first. The last case shows that "c" and "C" count as the same drive.
TEST(CommandLine, ABadCommandLineOrAMissingFolderIsRefusedBeforeAnyQuestion) {
  SKIP_ON(Platform::kDos, "the DOS program takes no options");
  Machine machine;
  const std::string c = "c=" + machine.Path("c"), a = "a=" + machine.Path("a");
  const std::string data = machine.Path("data");
  // As the program shows them.
  const std::string file = AsProgramSeesIt(machine.Path("c/AUTOEXEC.BAT"));
  const std::string missing = AsProgramSeesIt(machine.Path("missing"));
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{}, "drive C: has no folder; map one with --drive c=FOLDER"},
      {{"--drive", a, "--data", data}, "drive C: has no folder; map one with --drive c=FOLDER"},
      {{"--drive", c, "--data", data}, "drive A: has no folder; map one with --drive a=FOLDER"},
      {{"--drive", c, "--drive", "a=" + machine.Path("missing")},
       "drive A: folder '" + missing + "' does not exist"},
      // A file is taken for a disk image: a text file is none.
      {{"--drive", "c=" + machine.Path("c/AUTOEXEC.BAT"), "--drive", a},
       "drive C: '" + file + "' is a file, not a folder or a disk image"},
      {{"--drive", c, "--drive", a, "--data", machine.Path("missing")},
       "data folder '" + missing + "' does not exist"},
      {{"--drive", c, "--drive", "a=" + machine.Path("c")},
       "drives A: and C: are the same folder; the floppy's files would overwrite the machine's own"},
      {{"--help", "--bogus"}, "unknown option '--bogus' (try --help)"},
      {{"--drive", c, "--drive", a, "stray"}, "unknown option 'stray' (try --help)"},
      {{"--version", "--drive"}, "--drive needs a value (try --help)"},
      {{"--drive", c, "--drive", a, "--drive", "C=" + data}, "drive C: given twice"},
  };
  for (const Case& c : cases) {
    // The answers are there although no question should come: a program that wrongly went on would
    // not stall for input, and its output or floppy files would fail the checks below.
    ProcessResult result = machine.RunWithArguments(c.arguments, "n\nn\n2\n");
    EXPECT_EQ(result.status, 2) << c.error;
    EXPECT_EQ(result.out, "") << c.error;
    EXPECT_EQ(result.err, "startwright: " + c.error + "\n");
    // One machine serves all the cases, so files left by one would fail the later ones too.
    EXPECT_TRUE(machine.FloppyFolder().empty()) << c.error;
  }
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
  SKIP_ON(Platform::kDos, "the DOS program takes no options");
  Machine machine;
  // No folder is given for A:, which the test above expects to be refused; status 0 here shows
  // that --help is answered before the drives are checked.
  ProcessResult help = machine.RunWithArguments({"--drive", "c=/nowhere", "--help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  if (TestedPlatform() == Platform::kPosix) {
    // A program in the build tree uses the copy of the data beside it.
    EXPECT_EQ(help.out, host::UsageText((fs::path(STARTWRIGHT_BINARY).parent_path() / "data").string()));
  }
  ProcessResult version = machine.RunWithArguments({"--version"}, "");
  EXPECT_EQ(version.status, 0);
  const std::string line_break = TestedPlatform() == Platform::kWindows ? "\r\n" : "\n";
  EXPECT_EQ(version.out, std::string("startwright ") + STARTWRIGHT_VERSION + line_break +
                             "Copyright (C) 2026 the Startwright developers" + line_break +
                             "License MIT <https://opensource.org/licenses/MIT>." + line_break +
                             "This is free software: you are free to change and redistribute it." +
                             line_break + "There is NO WARRANTY, to the extent permitted by law." +
                             line_break);
  EXPECT_EQ(version.err, "");
}

TEST(CommandLine, HelpOrVersionThatCannotBeWrittenEndsWithStatusOne) {
  SKIP_ON(Platform::kWindows, "Wine itself takes the closed descriptors for its own files");
  SKIP_ON(Platform::kDos, "the DOS program takes no options");
  // The environment variable, when set, names the program to test in place of the built one;
  // getenv gives null when it is unset.
  const char* chosen = std::getenv("STARTWRIGHT_TEST_PROGRAM");
  const std::string program = chosen ? chosen : STARTWRIGHT_BINARY;
  for (const char* option : {"--help", "-h", "--version", "--list-games"}) {
    ProcessResult closed = RunProgram({option}, "", {.closed_stdout = true});
    EXPECT_EQ(closed.status, 1) << option;
    EXPECT_EQ(closed.err, "startwright: cannot write to standard output\n") << option;
    // The shell takes the words after its script as $0 and $1, so the program's path needs no
    // quoting of its own. With exec the program replaces the shell, and the status is the
    // program's. /dev/full opens normally but fails each write with "no space left", unlike the
    // closed descriptor above, so a buffered write may fail only when it is flushed.
    ProcessResult full = RunProcess("/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/full", program, option}, "");
    EXPECT_EQ(full.status, 1) << option;
    EXPECT_EQ(full.err, "startwright: cannot write to standard output\n") << option;
    // With nowhere to say why, the status alone tells.
    ProcessResult silent = RunProgram({option}, "", {.closed_output = true});
    EXPECT_EQ(silent.status, 1) << option;
  }
}

// Runs the program on the plain example machine with the answers n, y, 2
// and tells whether the floppy got the expected files.
bool WritesThePlainExample(const std::string& program, const std::vector<std::string>& arguments) {
  ScopedTempDir floppy;
  std::vector<std::string> all = {"--drive", "c=" + (kSource / "examples/plain-dos").string(),
                                  "--drive", "a=" + floppy.path().string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  ProcessResult result = RunProcess(program, all, "n\ny\n2\n");
  // A failed EXPECT does not end the function, so the files are still compared and the caller gets
  // its answer.
  EXPECT_EQ(result.status, 0) << result.err;
  fs::path expected = kSource / "tests/expected/plain-dos/n-y-2";
  // The names are matched in any case, but the contents must equal the expected files byte for
  // byte.
  return ReadFileAnyCase(floppy.path(), "autoexec.bat") == ReadWholeFile(expected / "autoexec.bat") &&
         ReadFileAnyCase(floppy.path(), "config.sys") == ReadWholeFile(expected / "config.sys");
}

TEST(CommandLine, WithoutDataTheProgramFindsItsOwn) {
  SKIP_ON(Platform::kDos, "the DOS program's data is its current directory");
  SKIP_ON(Platform::kWindows, "the Windows layout is checked with its package");
  // In the build tree: the copy of the source tree's data beside the program.
  EXPECT_TRUE(WritesThePlainExample(STARTWRIGHT_BINARY, {}));
  // Installed, and the installation moved elsewhere: the data installed with it.
  ScopedTempDir place;
  const fs::path prefix = place.path() / "prefix";
  // The quotes keep paths with spaces whole, as std::system hands the line to a shell.
  std::string install = std::string("\"") + STARTWRIGHT_CMAKE + "\" --install \"" +
                        STARTWRIGHT_BUILD_DIR + "\" --prefix \"" + prefix.string() + "\" >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0);
  const fs::path moved = place.path() / "moved";
  // Both names lie in the same temporary folder, so a plain rename is enough. Afterwards the
  // prefix given at installation no longer exists, and a program that relied on it would find no
  // data.
  fs::rename(prefix, moved);
  EXPECT_TRUE(WritesThePlainExample((moved / "bin/startwright").string(), {}));
  ProcessResult help = RunProcess((moved / "bin/startwright").string(), {"--help"}, "");
  // The usage text names the data folder, so this shows which one was found, not just that the run
  // worked.
  EXPECT_EQ(help.out, host::UsageText((moved / "share/startwright").string()));
}

// A folder whose path is longer than the kernel takes in one call, made a
// folder at a time.
std::string DeepFolder(const fs::path& base) {
  // Each pass adds a slash and 220 characters. From a base of 20 characters, 20 passes give 4440,
  // still under 4600, and the 21st ends at 4661. One name stays below the usual limit of 255 for a
  // single folder.
  std::string path = base.string();
  int folder = ::open(path.c_str(), O_PATH | O_DIRECTORY);
  while (path.size() < 4600) {
    std::string name(220, 'x');
    ::mkdirat(folder, name.c_str(), 0755);
    // The new folder is opened relative to its parent, so the parent's descriptor may be closed
    // only after this call. The kernel sees one short name each time, never the whole path.
    int next = ::openat(folder, name.c_str(), O_PATH | O_DIRECTORY);
    ::close(folder);
    folder = next;
    path += "/" + name;
  }
  ::close(folder);
  return path;
}

TEST(CommandLine, DriveAndDataFoldersOfAnyLengthWork) {
  SKIP_ON(Platform::kDos, "DOSBox cannot mount such a path");
  SKIP_ON(Platform::kWindows, "Wine cannot reach such a path");
  ScopedTempDir place;
  const std::string floppy = DeepFolder(place.path());
  // Without this the test could pass on a path that one call can still take.
  ASSERT_GT(floppy.size(), static_cast<std::size_t>(PATH_MAX));
  ProcessResult result = RunProgram({"--drive", "c=" + (kSource / "examples/plain-dos").string(),
                                     "--drive", "a=" + floppy, "--data", (kSource / "data").string()},
                                    "n\ny\n2\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // Read back a folder at a time, as no path reaches it whole.
  std::string rest = floppy.substr(place.path().string().size() + 1);
  int folder = ::open(place.path().c_str(), O_PATH | O_DIRECTORY);
  // The step of 221 is one name of 220 characters and its slash, and must match the names
  // DeepFolder makes. With 21 folders rest has 4640 characters, and the last name starts at 4420.
  for (std::size_t at = 0; at < rest.size(); at += 221) {
    int next = ::openat(folder, rest.substr(at, 220).c_str(), O_PATH | O_DIRECTORY);
    ::close(folder);
    folder = next;
  }
  // One check after the loop is enough: a failed openat gives -1, and every later relative open
  // from -1 fails as well.
  ASSERT_GE(folder, 0);
  int file = ::openat(folder, "config.sys", O_RDONLY);
  ::close(folder);
  ASSERT_GE(file, 0);
  std::string config(4096, '\0');
  // A failed read returns -1, which would become a huge size when cast; raised to 0 it gives an
  // empty string that fails the comparison instead. A file longer than 4096 bytes would be cut off
  // here.
  config.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(file, config.data(), 4096))));
  ::close(file);
  EXPECT_EQ(config, ReadWholeFile(kSource / "tests/expected/plain-dos/n-y-2/config.sys"));
}

}  // namespace
