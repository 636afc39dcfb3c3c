#include "builder/word_matcher.h"

#include <gtest/gtest.h>

#include <random>

namespace builder {
namespace {

constexpr std::size_t kHostTable = std::size_t{1} << 22;
constexpr std::size_t kNoTable = 0;

bool FoundByScanning(const std::vector<std::string>& words, std::string_view text) {
  for (const std::string& word : words) {
    if (text.find(word) != std::string_view::npos) return true;
  }
  return false;
}

std::string Bytes(const char* text, std::size_t size) { return std::string(text, size); }

TEST(WordMatcher, FindsAnyWordAsASubstring) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> texts;  // each checked against scanning
  } cases[] = {
      // Words of four bytes and more: hashed on their first four.
      {{"HIMEM", "EMM386", "SMARTDRV", "OAKCDROM.SYS"},
       {"DEVICE=C:\\DOS\\HIMEM.SYS", "HIMEM", "HIME", "himem", "XHIMEMX", "C:\\CDROM\\OAKCDROM.SYS",
        "OAKCDROM.SY", "EMM38", "", "EMM386"}},
      // A word of three bytes stands for every fourth byte; it may end the text.
      {{"SYS", "MOUSE", "LH"}, {"SET SYSDIR=C:\\SYSTEM", "SY", "S", "SYS", "MOUS", "LOADHIGH", "LH", "XSYS"}},
      {{"SYS", "MOUSE"}, {"XSYS", "C:\\DOS\\ANSI.SYS", "SYSX", "XSY", "SYS"}},
      // Longer words that share their first three bytes, and fourth bytes
      // that share their low three bits ("A", "I" and "Q").
      {{"HIMA", "HIMEM", "HIM"}, {"HIMA", "HIMI", "HIMQ", "XHIMEX", "HIMEM", "HI", "xHIMx"}},
      {{"HIMA", "HIMEM"}, {"HIMA", "HIMI", "HIMQ", "XHIMEX", "HIMEM", "HIM", "HIMEN", "AHIMA"}},
      // Words of one and two bytes, at the first and last positions.
      {{"Q", "ZZ", "LONGWORD"}, {"Q", "AQ", "QA", "Z", "AZ", "ZZ", "AZZ", "ZZA", "LONGWOR", "ABC"}},
      // A word longer than eight bytes that agrees on its first eight.
      {{"ABCDEFGHIJ", "ABCDEFGHXY"}, {"ABCDEFGHIJ", "ABCDEFGHI", "ABCDEFGHIK", "xABCDEFGHXYz"}},
      // Words that share their first bytes, one inside another.
      {{"DEVICEHIGH", "DEVICE1", "VICE"}, {"DEVICEHIG", "DEVICE", "DEVICE1", "DEVIC", "EVIC", "XVICE"}},
      // Bytes of every value, a NUL among them.
      {{Bytes("\0\x80\xff", 3), "\xe4\xf6\xfc\xdf", Bytes("A\0", 2)},
       {Bytes("x\0\x80\xff", 4), Bytes("\0\x80", 2), "\xe4\xf6\xfc", "x\xe4\xf6\xfc\xdfx", Bytes("BA\0", 3),
        "BA"}},
  };
  for (const Case& c : cases) {
    for (std::size_t cells : {kHostTable, kNoTable}) {
      WordMatcher matcher(c.words, cells);
      for (const std::string& text : c.texts) {
        EXPECT_EQ(matcher.FoundIn(text), FoundByScanning(c.words, text)) << c.words[0] << " in " << text;
      }
      EXPECT_FALSE(matcher.has_automaton());  // those words never come near to needing it
    }
  }
}

TEST(WordMatcher, AnEmptyListFindsNothingAndAnEmptyWordIsInEveryText) {
  WordMatcher none({}, kHostTable);
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(none.FoundIn("ANYTHING"));
  WordMatcher empty_word({"X", ""}, kHostTable);
  EXPECT_FALSE(empty_word.empty());
  EXPECT_TRUE(empty_word.FoundIn(""));
  EXPECT_TRUE(empty_word.FoundIn("ABC"));
}

TEST(WordMatcher, AgreesWithScanningOnRandomWordsAndTexts) {
  std::mt19937 random(20261223);
  for (int round = 0; round < 600; ++round) {
    // Small alphabets give many overlaps and shared beginnings; every
    // fourth round uses all bytes.
    const int alphabet = round % 4 == 3 ? 256 : 2 + round % 3;
    auto random_text = [&](std::size_t max_length) {
      std::string text(random() % (max_length + 1), '\0');
      for (char& c : text) c = static_cast<char>('A' + random() % alphabet);
      return text;
    };
    std::vector<std::string> words(1 + random() % (round % 5 == 0 ? 200 : 8));
    for (std::string& word : words) {
      word = random_text(round % 3 == 0 ? 12 : 5);
      if (word.empty()) word.assign(1, 'A');
    }
    WordMatcher matcher(words, round % 2 == 0 ? kHostTable : kNoTable);
    for (int t = 0; t < 60; ++t) {
      std::string text = random_text(40);
      ASSERT_EQ(matcher.FoundIn(text), FoundByScanning(words, text)) << round << " " << text;
    }
  }
}

// Words that share long beginnings with each other and with the text make
// many comparisons at each position.
std::vector<std::string> WordsSharingTheirBeginning(std::size_t count) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < count; ++i) words.push_back(std::string(20, 'A') + std::to_string(i) + "B");
  return words;
}

TEST(WordMatcher, ManyComparisonsBringTheAutomatonPartWayThroughASeriesOfTexts) {
  const std::vector<std::string> words = WordsSharingTheirBeginning(300);
  for (std::size_t cells : {kHostTable, kNoTable}) {
    WordMatcher matcher(words, cells);
    std::mt19937 random(11);
    bool had_automaton = false;
    int texts_before = 0;
    for (int t = 0; t < 400; ++t) {
      // Runs of A with a word's ending or a near miss here and there.
      std::string text(random() % 60, 'A');
      if (random() % 3 == 0) text += std::to_string(random() % 400) + (random() % 2 ? "B" : "C");
      text += std::string(random() % 30, 'A');
      ASSERT_EQ(matcher.FoundIn(text), FoundByScanning(words, text)) << t << " " << text;
      had_automaton = had_automaton || matcher.has_automaton();
      if (!had_automaton) ++texts_before;
    }
    EXPECT_TRUE(had_automaton);
    EXPECT_GT(texts_before, 0);  // the first texts were tested without it
    EXPECT_EQ(matcher.has_table(), cells != kNoTable);
  }
}

TEST(WordMatcher, OneLongTextCanBringTheAutomatonAndIsTestedWhole) {
  const std::vector<std::string> words = WordsSharingTheirBeginning(300);
  std::string text(200000, 'A');
  WordMatcher matcher(words, kHostTable);
  EXPECT_FALSE(matcher.FoundIn(text));
  EXPECT_TRUE(matcher.has_automaton());
  text += "299B";
  WordMatcher again(words, kHostTable);
  EXPECT_TRUE(again.FoundIn(text));
  EXPECT_TRUE(again.has_automaton());
}

TEST(WordMatcher, WithoutRoomForItsTableTheAutomatonFollowsItsTrie) {
  // A word of a megabyte is far too big for a full table.
  std::mt19937 random(7);
  std::string huge(20, 'A');
  while (huge.size() < (1 << 20)) huge += static_cast<char>('A' + random() % 2);
  std::vector<std::string> words = WordsSharingTheirBeginning(300);
  words.push_back(huge);
  WordMatcher matcher(words, kHostTable);
  EXPECT_FALSE(matcher.FoundIn(std::string(200000, 'A')));
  EXPECT_TRUE(matcher.has_automaton());
  EXPECT_FALSE(matcher.has_table());
  std::string text = "xx" + huge + "yy";
  EXPECT_TRUE(matcher.FoundIn(text));
  text[2 + huge.size() / 2] = 'x';
  EXPECT_FALSE(matcher.FoundIn(text));
  EXPECT_TRUE(matcher.FoundIn(std::string(50, 'A') + "17B"));
}

}  // namespace
}  // namespace builder
