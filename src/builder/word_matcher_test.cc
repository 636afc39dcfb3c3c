#include "builder/word_matcher.h"

#include <gtest/gtest.h>

#include <random>

namespace builder {
namespace {

constexpr std::size_t kHostTable = std::size_t{1} << 22;
constexpr std::size_t kNoTable = 0;

bool FoundByScanning(const std::vector<std::string>& words, const std::string& text) {
  for (const std::string& word : words) {
    if (text.find(word) != std::string::npos) return true;
  }
  return false;
}

TEST(WordMatcher, FindsAnyWordAsASubstringWithOrWithoutItsTable) {
  for (std::size_t cells : {kHostTable, kNoTable}) {
    WordMatcher matcher({"HIMEM", "SYS", "EMM386", "HE"}, cells);
    // The table comes once the texts asked about add up to an eighth of it.
    EXPECT_FALSE(matcher.FoundIn(std::string(5, 'X')));
    EXPECT_FALSE(matcher.has_table());
    EXPECT_FALSE(matcher.FoundIn(std::string(10000, 'X')));
    EXPECT_EQ(matcher.has_table(), cells != kNoTable);
    EXPECT_TRUE(matcher.FoundIn("DEVICE=C:\\DOS\\HIMEM.SYS"));
    EXPECT_TRUE(matcher.FoundIn("SET SYSDIR=C:\\SYSTEM"));
    EXPECT_TRUE(matcher.FoundIn("THE"));  // reached through a failure link from "H"
    EXPECT_FALSE(matcher.FoundIn("himem"));
    EXPECT_FALSE(matcher.FoundIn(""));
    EXPECT_FALSE(matcher.FoundIn("EMM38"));
    EXPECT_FALSE(WordMatcher({}, cells).FoundIn("ANYTHING"));
    EXPECT_TRUE(WordMatcher({}, cells).empty());
    EXPECT_TRUE(WordMatcher({"X", ""}, cells).FoundIn(""));  // the empty word is in every text
  }
}

TEST(WordMatcher, AgreesWithScanningOnRandomWordsAndTexts) {
  std::mt19937 random(20261222);
  for (int round = 0; round < 400; ++round) {
    // Small alphabets give many overlaps; every fourth round uses all bytes.
    int alphabet = round % 4 == 3 ? 256 : 2 + round % 3;
    auto random_text = [&](std::size_t max_length) {
      std::string text(random() % (max_length + 1), '\0');
      for (char& c : text) c = static_cast<char>('A' + random() % alphabet);
      return text;
    };
    std::vector<std::string> words(1 + random() % 8);
    for (std::string& word : words) {
      word = random_text(5);
      if (word.empty()) word.assign(1, 'A');
    }
    WordMatcher table(words, kHostTable);
    WordMatcher trie(words, kNoTable);
    for (int t = 0; t < 40; ++t) {
      std::string text = random_text(30);
      ASSERT_EQ(table.FoundIn(text), FoundByScanning(words, text)) << round << " " << text;
      ASSERT_EQ(trie.FoundIn(text), FoundByScanning(words, text)) << round << " " << text;
    }
    // The table was built along the way wherever it could be, and used after.
    ASSERT_TRUE(table.has_table() || alphabet == 256) << round;
  }
}

TEST(WordMatcher, HugeWordSetsUseTheSparseTrieAndStillAgree) {
  // A word of a megabyte of varied bytes is far too big for a full table.
  std::mt19937 random(7);
  std::string huge(1 << 20, '\0');
  for (char& c : huge) c = static_cast<char>(random() % 256);
  std::vector<std::string> words = {huge, "ABA", "BAB", "AAB", "B\xff"};
  WordMatcher matcher(words, kHostTable);
  EXPECT_FALSE(matcher.has_table());
  EXPECT_TRUE(matcher.FoundIn("xx" + huge + "yy"));
  std::string almost = huge.substr(0, huge.size() - 1);
  EXPECT_EQ(matcher.FoundIn(almost), FoundByScanning(words, almost));
  for (int t = 0; t < 2000; ++t) {
    std::string text(random() % 12, '\0');
    for (char& c : text) c = "AB\xff"[random() % 3];
    ASSERT_EQ(matcher.FoundIn(text), FoundByScanning(words, text)) << text;
  }
}

}  // namespace
}  // namespace builder
