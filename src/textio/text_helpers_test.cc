#include "textio/text_helpers.h"

#include <gtest/gtest.h>

namespace textio {
namespace {

TEST(Contains, IsACaseSensitiveSubstringTest) {
  struct Case {
    const char* text;
    const char* word;
    bool expected;
  } cases[] = {
      {"DEVICE=C:\\DOS\\HIMEM.SYS", "HIMEM", true},
      {"HIMEM", "himem", false},
      {"", "", true},
      {"ABC", "", true},
      {"", "A", false},
      {"AB", "ABC", false},
      {"SET SYSDIR=C:\\SYSTEM", "SYS", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Contains(c.text, c.word), c.expected) << c.text;
}

TEST(Contains, FindsTheFirstPlaceOfTheWordInTextsOfEveryLength) {
  // Near misses share the word's first and last bytes, the ones looked at
  // first, or all of it but one byte.
  for (std::string_view word : {"MENUITEM", "//", "ABC"}) {
    std::string near_miss(word);
    near_miss[near_miss.size() / 2] = '?';
    for (std::size_t length = 0; length <= 40; ++length) {
      for (std::size_t at = 0; at + word.size() <= length; ++at) {
        for (std::string_view placed : {word, std::string_view(near_miss)}) {
          std::string text(length, 'M');
          text.replace(at, placed.size(), placed);
          ASSERT_EQ(Contains(text, word), text.find(word) != std::string::npos)
              << word << " in " << text;
          ASSERT_EQ(Find(text, word), text.find(word)) << word << " in " << text;
          const std::string twice = text + std::string(word);
          ASSERT_EQ(Find(twice, word), twice.find(word)) << word << " in " << twice;
        }
      }
      ASSERT_FALSE(Contains(std::string(length, '.'), word));
    }
  }
}

TEST(ToUpper, ChangesOnlyTheLettersAToZ) {
  // "`" and "{" stand just outside "a" to "z". 0xe4 without its top bit is 0x64, "d", so it would
  // change if that bit were ignored.
  std::string text = "device=c:\\dos\\himem.sys /x 09 \x80\xe4\xff []{}`~@";
  ToUpper(text);
  EXPECT_EQ(text, "DEVICE=C:\\DOS\\HIMEM.SYS /X 09 \x80\xe4\xff []{}`~@");
}

TEST(ToUpper, GivesEveryByteItsUpperCaseWhereverItStands) {
  // Every byte value, at every offset in a block of sixteen (the widest
  // taken at once), in texts a byte longer than the offset, a block longer,
  // and three blocks long.
  for (std::size_t offset = 0; offset < 16; ++offset) {
    for (int value = 0; value < 256; ++value) {
      for (std::size_t length : {offset + 1, offset + 17, std::size_t{48}}) {
        std::string text(std::max(length, offset + 1), 'q');
        text[offset] = static_cast<char>(value);
        ToUpper(text);
        char expected = value >= 'a' && value <= 'z' ? static_cast<char>(value - 32)
                                                      : static_cast<char>(value);
        ASSERT_EQ(text[offset], expected) << value << " at " << offset;
        ASSERT_EQ(text.substr(0, offset) + text.substr(offset + 1),
                  std::string(text.size() - 1, 'Q'));
      }
    }
  }
}

}  // namespace
}  // namespace textio
