// The largest inputs, run once by CI rather than by the everyday test command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "expected_console.h"
#include "program_under_test.h"
#include "test_machine.h"

namespace {

TEST(SlowInput, ASectionOfTensOfMegabytesWithoutEndMarkerIsCopiedWhole) {
  Machine machine;
  std::size_t body_hash = 0, body_size = 0;
  {
    std::string body;
    for (int i = 0; body.size() < 40u * 1024 * 1024; ++i) {
      body += "DEVICEHIGH=C:\\DRIVERS\\DRIVER" + std::to_string(i) + ".SYS /OPTION:" +
              std::to_string(i * 7) + "\r\n";
    }
    machine.dir().Write("data/boot.dat", "// no end marker below\r\nzandor1.dat\r\n" + body);
    body_hash = std::hash<std::string>()(body + kStartupNoCdRom.substr(24));
    body_size = body.size();
  }  // freed, so that the program's peak memory is its own
  ProcessResult result = machine.Run("n\nn\n2\n", {}, {.seconds = 120});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, expected::kQuestions + expected::kWritingBoth);
  std::string written = machine.Floppy("autoexec.bat");
  EXPECT_EQ(written.size(), body_size + kStartupNoCdRom.size() - 24);
  EXPECT_EQ(std::hash<std::string>()(written), body_hash);
#ifndef STARTWRIGHT_SANITIZED
  // The copy streams: memory stays far below the size of the file.
  EXPECT_LT(result.peak_memory_kb, 16 * 1024);
#endif
}

TEST(SlowInput, AHundredThousandLinesWithThousandWordLists) {
  Machine machine;
  std::string source, words;
  for (int i = 0; i < 1000; ++i) words += "WORD" + std::to_string(i * 37) + "\r\n";
  for (int i = 0; i < 100000; ++i) {
    source += "set x" + std::to_string(i) + "=word" + std::to_string(i % 5000) + "\r\n";
  }
  machine.dir().Write("c/AUTOEXEC.BAT", source);
  machine.dir().Write("data/include.lst", words);
  ProcessResult result = machine.Run("n\nn\n2\n", {}, {.seconds = 120});
  EXPECT_EQ(result.status, 0);
  // word0, word37, ... word36963 are listed; each of i % 5000 in that set
  // keeps the line: WORD37 also matches WORD370..WORD379 and so on, so count
  // by testing each line the slow way.
  std::size_t expected_lines = 2;  // the section
  for (int i = 0; i < 100000; ++i) {
    std::string line = "SET X" + std::to_string(i) + "=WORD" + std::to_string(i % 5000);
    for (int w = 0; w < 1000; ++w) {
      if (line.find("WORD" + std::to_string(w * 37)) != std::string::npos) {
        ++expected_lines;
        break;
      }
    }
  }
  std::string written = machine.Floppy("autoexec.bat");
  EXPECT_EQ(static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n')),
            expected_lines);
}

// A shell command of the test's own, with every argument quoted.
int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

TEST(SlowInput, ALargeFat32DriveCIsNotReadWhole) {
  SKIP_ON(Platform::kDos, "DOS reads its own drives");
  if (Shell("command -v mkfs.fat && command -v mcopy") != 0) GTEST_SKIP() << "no mkfs.fat or mcopy";
  Machine machine;
  const std::string image = machine.Path("c.img");
  // Sparse: 2 GB on the host's disk costs only what mkfs.fat writes.
  ASSERT_EQ(Shell("truncate -s 2G " + Quoted(image) + " && mkfs.fat -F 32 " + Quoted(image) +
                  " && mcopy -i " + Quoted(image) + " " + Quoted(machine.Path("c/AUTOEXEC.BAT")) +
                  " " + Quoted(machine.Path("c/Config.Sys")) + " ::"),
            0);
  ProcessResult on_folders = machine.Run("n\nn\n2\n");
  ProcessResult on_image = machine.RunWithArguments(
      {"--drive", "c=" + AsProgramSeesIt(image), "--drive", "a=" + AsProgramSeesIt(machine.Path("a")),
       "--data", AsProgramSeesIt(machine.Path("data"))},
      "n\nn\n2\n");
  EXPECT_EQ(on_image.status, 0);
  EXPECT_EQ(on_image.out, on_folders.out);
#ifndef STARTWRIGHT_SANITIZED
  EXPECT_LE(on_image.peak_memory_kb, on_folders.peak_memory_kb + 64);
#endif
}

}  // namespace
