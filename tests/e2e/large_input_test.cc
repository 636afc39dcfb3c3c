// Large and strange input: megabyte lines and words, random binary files and
// console input. Every run must end with the right result and leave only
// whole lines on the floppy.
#include <gtest/gtest.h>

#include <random>

#include "expected_console.h"
#include "test_machine.h"
#include "whole_lines.h"

namespace {

using expected::kQuestions;
using expected::kWritingBoth;

TEST(LargeInput, AMegabyteLineAndAMegabyteWordAreHandledWhole) {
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

TEST(LargeInput, RandomBinaryFilesAndAnswersEndWithWholeLines) {
  std::mt19937 random(1995);
  for (int round = 0; round < 40; ++round) {
    Machine machine;
    for (const char* file : {"c/AUTOEXEC.BAT", "c/Config.Sys", "data/boot.dat",
                             "data/include.lst", "data/remove.lst", "data/remove2.lst"}) {
      machine.dir().Write(file, RandomBytes(random, 20000));
    }
    // Some rounds name a real section so that bodies get copied.
    if (round % 2 == 0) {
      machine.dir().Write("data/boot.dat",
                          "zandor1.dat\n" + RandomBytes(random, 5000) + "\rzandor2.dat\r\n" +
                              RandomBytes(random, 5000));
    }
    ProcessResult result = machine.Run(RandomBytes(random, 64), {}, {.seconds = 20});
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with(kQuestions));
    EXPECT_TRUE(OnlyWholeLines(machine.Floppy("autoexec.bat")));
    EXPECT_TRUE(OnlyWholeLines(machine.Floppy("config.sys")));
  }
}

}  // namespace
