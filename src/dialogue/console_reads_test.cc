#include "dialogue/console_reads.h"

#include <gtest/gtest.h>

#include "dosfs/fake_dos_files.h"

namespace dialogue {
namespace {

using namespace std::string_literals;

// What is left queued after a read: the rest of the input as the next reads
// would see it.
std::string Rest(textio::InputStream& input) {
  std::string rest;
  for (int c = input.Get(); c != textio::InputStream::kEnd; c = input.Get()) {
    rest.push_back(static_cast<char>(c));
  }
  return rest;
}

TEST(ReadNumber, ReadsSignBaseAndSixteenBitValue) {
  struct Case {
    std::string input;
    bool ok;
    std::int16_t value;
    std::string rest;
  } cases[] = {
      {"2\r\n", true, 2, "\n"},
      {"  \r\n\t 7 x", true, 7, " x"},
      {"7", true, 7, ""},
      {"010", true, 8, ""},
      {"08", true, 0, "8"},
      {"0x1A", true, 26, ""},
      {"0X1f!", true, 31, "!"},
      {"0xg", true, 0, "xg"},
      {"0x", true, 0, "x"},
      {"0", true, 0, ""},
      {"+5", true, 5, ""},
      {"-1", true, -1, ""},
      {"65535", true, -1, ""},
      {"32768", true, -32768, ""},
      {"-32768", true, -32768, ""},
      {"-0", true, 0, ""},
      {"+0x10", true, 16, ""},
      {"-010", true, -8, ""},
      {"12abc", true, 12, "abc"},
      {"65536", false, 0, ""},
      {"-32769 x", false, 0, " x"},
      {"99999999999999999999", false, 0, ""},
      {"0x10000", false, 0, ""},
      {"s", false, 0, "s"},
      {"-x", false, 0, "-x"},
      {"+", false, 0, "+"},
      {"", false, 0, ""},
      {"   \r\n", false, 0, ""},
      {"\x1a" "5", false, 0, ""},
      {"4\x1a" "5", true, 4, ""},
  };
  for (const Case& c : cases) {
    dosfs::FakeDosFiles files;
    files.SetConsoleInput(c.input, 1);
    textio::InputStream input = textio::InputStream::StandardInput(files);
    std::int16_t value = 0;
    EXPECT_EQ(ReadNumber(input, value), c.ok) << c.input;
    EXPECT_EQ(value, c.value) << c.input;
    EXPECT_EQ(Rest(input), c.rest) << c.input;
  }
}

TEST(ReadAnswer, SkipsWhiteSpaceAndTakesOneByte) {
  struct Case {
    std::string input;
    bool ok;
    char answer;
    std::string rest;
  } cases[] = {
      {"y\r\n", true, 'y', "\n"},
      {"\r\n\r\n  \tYes\r\n", true, 'Y', "es\n"},
      {"\0x"s, true, '\0', "x"},
      {"", false, '?', ""},
      {" \n \n", false, '?', ""},
      {"\x1ay", false, '?', ""},
  };
  for (const Case& c : cases) {
    dosfs::FakeDosFiles files;
    files.SetConsoleInput(c.input);
    textio::InputStream input = textio::InputStream::StandardInput(files);
    char answer = '?';
    EXPECT_EQ(ReadAnswer(input, answer), c.ok) << c.input;
    EXPECT_EQ(answer, c.answer) << c.input;
    EXPECT_EQ(Rest(input), c.rest) << c.input;
  }
}

TEST(ConsoleReads, OneLineAnswersEveryQuestionAndFailureSticks) {
  dosfs::FakeDosFiles files;
  files.SetConsoleInput("y n 3\r\n");
  textio::InputStream input = textio::InputStream::StandardInput(files);
  char a = 0, b = 0;
  std::int16_t n = 0;
  EXPECT_TRUE(ReadAnswer(input, a));
  EXPECT_TRUE(ReadAnswer(input, b));
  EXPECT_TRUE(ReadNumber(input, n));
  EXPECT_EQ(std::string() + a + b, "yn");
  EXPECT_EQ(n, 3);

  files.SetConsoleInput("yes\r\n4\r\n");
  textio::InputStream second = textio::InputStream::StandardInput(files);
  EXPECT_TRUE(ReadAnswer(second, a));
  EXPECT_TRUE(ReadAnswer(second, b));
  EXPECT_EQ(b, 'e');
  n = 77;
  EXPECT_FALSE(ReadNumber(second, n));  // meets 's'
  EXPECT_EQ(n, 77);
  // Standard input stays failed: the 4 on the next line is never read.
  EXPECT_FALSE(ReadNumber(second, n));
  EXPECT_FALSE(ReadAnswer(second, a));
  EXPECT_EQ(n, 77);
}

}  // namespace
}  // namespace dialogue
