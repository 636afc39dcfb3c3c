#include "builder/word_automaton.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace builder {
namespace {

constexpr std::size_t kHostTable = std::size_t{1} << 22;
constexpr std::size_t kNoTable = 0;

bool FoundByScanning(const std::vector<std::string_view>& words, std::string_view text) {
  for (std::string_view word : words) {
    if (text.find(word) != std::string_view::npos) return true;
  }
  return false;
}

TEST(WordAutomaton, FindsAnyWordAsASubstringWithOrWithoutItsTable) {
  for (std::size_t cells : {kHostTable, kNoTable}) {
    WordAutomaton automaton({"HIMEM", "SYS", "EMM386", "HE"}, cells);
    // The table comes once the texts asked about add up to an eighth of it.
    EXPECT_FALSE(automaton.FoundIn(std::string(5, 'X')));
    EXPECT_FALSE(automaton.has_table());
    EXPECT_FALSE(automaton.FoundIn(std::string(10000, 'X')));
    EXPECT_EQ(automaton.has_table(), cells != kNoTable);
    EXPECT_TRUE(automaton.FoundIn("DEVICE=C:\\DOS\\HIMEM.SYS"));
    EXPECT_TRUE(automaton.FoundIn("SET SYSDIR=C:\\SYSTEM"));
    EXPECT_TRUE(automaton.FoundIn("THE"));  // reached through a failure link from "H"
    EXPECT_FALSE(automaton.FoundIn("himem"));
    EXPECT_FALSE(automaton.FoundIn(""));
    EXPECT_FALSE(automaton.FoundIn("EMM38"));
    // Bytes that no word holds share the table's first column.
    EXPECT_FALSE(automaton.FoundIn(std::string("\0\x80\xff HIME\x01M", 11)));
    EXPECT_FALSE(WordAutomaton({}, cells).FoundIn("ANYTHING"));
    EXPECT_TRUE(WordAutomaton({"X", ""}, cells).FoundIn(""));  // the empty word is in every text
  }
}

TEST(WordAutomaton, AgreesWithScanningOnRandomWordsAndTexts) {
  std::mt19937 random(20261222);
  for (int round = 0; round < 400; ++round) {
    // Small alphabets give many overlaps; every fourth round uses all bytes.
    int alphabet = round % 4 == 3 ? 256 : 2 + round % 3;
    auto random_text = [&](std::size_t max_length) {
      std::string text(random() % (max_length + 1), '\0');
      for (char& c : text) c = static_cast<char>('A' + random() % alphabet);
      return text;
    };
    std::vector<std::string> held(1 + random() % 8);
    for (std::string& word : held) {
      word = random_text(5);
      if (word.empty()) word.assign(1, 'A');
    }
    std::vector<std::string_view> words(held.begin(), held.end());
    WordAutomaton table(words, kHostTable);
    WordAutomaton trie(words, kNoTable);
    for (int t = 0; t < 40; ++t) {
      std::string text = random_text(30);
      ASSERT_EQ(table.FoundIn(text), FoundByScanning(words, text)) << round << " " << text;
      ASSERT_EQ(trie.FoundIn(text), FoundByScanning(words, text)) << round << " " << text;
    }
    // The table was built along the way wherever it could be, and used after.
    ASSERT_TRUE(table.has_table() || alphabet == 256) << round;
  }
}

TEST(WordAutomaton, HugeWordSetsUseTheSparseTrieAndStillAgree) {
  // A word of a megabyte of varied bytes is far too big for a full table.
  std::mt19937 random(7);
  std::string huge(1 << 20, '\0');
  for (char& c : huge) c = static_cast<char>(random() % 256);
  std::vector<std::string_view> words = {huge, "ABA", "BAB", "AAB", "B\xff"};
  WordAutomaton automaton(words, kHostTable);
  EXPECT_FALSE(automaton.FoundIn(std::string(1 << 20, 'A')));
  EXPECT_FALSE(automaton.has_table());
  EXPECT_TRUE(automaton.FoundIn("xx" + huge + "yy"));
  std::string almost = huge.substr(0, huge.size() - 1);
  EXPECT_EQ(automaton.FoundIn(almost), FoundByScanning(words, almost));
  for (int t = 0; t < 2000; ++t) {
    std::string text(random() % 12, '\0');
    for (char& c : text) c = "AB\xff"[random() % 3];
    ASSERT_EQ(automaton.FoundIn(text), FoundByScanning(words, text)) << text;
  }
}

}  // namespace
}  // namespace builder
