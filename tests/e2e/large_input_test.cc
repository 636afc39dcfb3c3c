// Large and strange input: megabyte lines and words, random binary files and
// console input. Every run must end with exactly the result of the core on
// in-memory files.
#include <gtest/gtest.h>

#include <random>

#include "dosfs/fake_dos_files.h"
#include "expected_console.h"
#include "fake_run.h"
#include "test_machine.h"

namespace {

using expected::kQuestions;
using expected::kWritingBoth;

TEST(LargeInput, AMegabyteLineAndAMegabyteWordAreHandledWhole) {
  SKIP_ON(Platform::kDos, "past the DOS build's memory: its own tests check the report it gives");
  Machine machine;
  const std::string huge(1 << 20, 'q');
  machine.dir().Write("c/AUTOEXEC.BAT", "lh mouse " + huge + "\r\nlh " + huge + "x\r\n");
  std::string huge_word(1 << 20, 'Q');
  machine.dir().Write("data/include.lst", "MOUSE\r\n" + huge_word + "X");
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kQuestions + kWritingBoth);
  std::string upper(huge.size(), 'Q');
  EXPECT_TRUE(machine.Floppy("autoexec.bat") ==
              "@ECHO OFF\r\nPROMPT $P$G\r\nLH MOUSE " + upper + "\r\nLH " + upper + "X\r\n");
}

std::string RandomBytes(std::mt19937& random, std::size_t max_size) {
  // Biased towards the bytes the text rules treat specially.
  static const char kSpecial[] = {'\r', '\n', '\0', '\x1a', ' ', '\t', '/', 'y', '9', 'A'};
  std::string bytes(random() % (max_size + 1), '\0');
  for (char& c : bytes) {
    c = random() % 3 == 0 ? kSpecial[random() % sizeof kSpecial] : static_cast<char>(random());
  }
  return bytes;
}

// The core run on the in-memory file services with the same files and
// answers: what the real program does must be exactly that.
struct CoreOutcome {
  int status;
  std::string console;
  FloppyEntries floppy;
};

CoreOutcome RunCoreOnFake(const std::map<std::string, std::string>& files_by_dos_path,
                          const std::string& input) {
  dosfs::FakeDosFiles files;
  for (const auto& [path, contents] : files_by_dos_path) files.SetFile(path, contents);
  files.SetConsoleInput(input);
  CoreOutcome outcome{RunProgramOnFake(files), files.console_output(), {}};
  for (const auto& [name, contents] : files.DriveContents('A')) outcome.floppy[name.substr(3)] = contents;
  return outcome;
}

TEST(LargeInput, RandomBinaryFilesAndAnswersGiveWhatTheCoreGives) {
  std::mt19937 random(1995);
  const std::pair<const char*, const char*> kFiles[] = {
      {"c/AUTOEXEC.BAT", "c:\\autoexec.bat"}, {"c/Config.Sys", "c:\\config.sys"},
      {"data/boot.dat", "boot.dat"},          {"data/include.lst", "include.lst"},
      {"data/remove.lst", "remove.lst"},      {"data/remove2.lst", "remove2.lst"},
      {"a/CONFIG.SYS", "a:\\config.sys"}};
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Machine machine;
    std::map<std::string, std::string> by_dos_path;
    for (const auto& [relative, dos_path] : kFiles) {
      std::string contents = RandomBytes(random, 20000);
      // Some rounds name a real section so that bodies get copied.
      if (round % 2 == 0 && dos_path == std::string("boot.dat")) {
        contents = "zandor1.dat\n" + RandomBytes(random, 5000) + "\rquell2.dat\r\n" +
                   RandomBytes(random, 5000);
      }
      machine.dir().Write(relative, contents);
      by_dos_path[dos_path] = contents;
    }
    // Half the rounds answer at random, the others with a menu row.
    std::string input = round % 2 ? RandomBytes(random, 64) : RandomBytes(random, 8) + " 2\n";
    ProcessResult result = machine.Run(input, {}, {.seconds = 20});
    CoreOutcome core = RunCoreOnFake(by_dos_path, input);
    EXPECT_EQ(result.status, core.status);
    EXPECT_TRUE(result.out == core.console);
    EXPECT_TRUE(machine.FloppyFolder() == core.floppy);
  }
}

}  // namespace
