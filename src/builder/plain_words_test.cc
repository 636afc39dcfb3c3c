#include "builder/plain_words.h"

#include <gtest/gtest.h>

#include <random>

namespace builder {
namespace {

PlainWords Hold(const std::vector<std::string>& words) {
  PlainWords plain;
  for (const std::string& word : words) plain.Count(word);
  for (const std::string& word : words) plain.Add(word);
  return plain;
}

// What the words must give: some word occurs in the text.
bool Literally(const std::vector<std::string>& words, std::string_view text) {
  for (const std::string& word : words) {
    if (text.find(word) != std::string_view::npos) return true;
  }
  return false;
}

TEST(PlainWords, FindsEachWordAnywhereAndNothingElse) {
  const std::vector<std::string> words = {"MSCDEX", "SB16", "MOUSE", "MOUSEX", "Q", "DOS=HIGH"};
  struct Case {
    const char* text;
    bool found;
  } cases[] = {
      {"LH C:\\DOS\\MSCDEX.EXE /D:MSCD001", true},
      {"MSCDE", false},            // a word cut short at the end
      {"C:\\SB1", false},
      {"SET BLASTER=A220 SB16", true},  // at the very end
      {"MOUSE", true},             // the whole text
      {"MOUS MOUSX", false},
      {"q lower case", false},
      {"A Q", true},               // a word of one byte
      {"DOS=HIGH,UMB", true},
      {"DOS=LOW", false},
      {"", false},
  };
  PlainWords plain = Hold(words);
  for (const Case& c : cases) EXPECT_EQ(plain.FoundIn(c.text), c.found) << c.text;
}

TEST(PlainWords, AnEmptyWordOccursInEveryTextAndNoWordsInNone) {
  EXPECT_TRUE(Hold({"ABC", ""}).FoundIn(""));
  EXPECT_TRUE(Hold({"ABC", ""}).FoundIn("XYZ"));
  EXPECT_FALSE(Hold({}).FoundIn("ANY TEXT"));
}

TEST(PlainWords, AgreesWithTheLiteralSearchOnRandomWordsAndTexts) {
  // Few letters, so that words share groups and begin inside one another.
  std::mt19937 random(1986);
  auto text_of = [&](std::size_t longest) {
    std::string text(random() % (longest + 1), 'A');
    for (char& c : text) c = "ABCD\xe9"[random() % 5];
    return text;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> words(random() % 12);
    for (std::string& word : words) word = text_of(5);
    PlainWords plain = Hold(words);
    for (int line = 0; line < 20; ++line) {
      std::string text = text_of(30);
      ASSERT_EQ(plain.FoundIn(text), Literally(words, text)) << "round " << round << ": " << text;
    }
  }
}

}  // namespace
}  // namespace builder
