#include "msdos/far_word_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "msdos/emulated_memory.h"

namespace msdos {
namespace {

using Store = FarWordStore<EmulatedMemory>;
using List = dosfs::FarWordLists::List;
constexpr List kNoList = dosfs::FarWordLists::kNoList;

bool NaiveFoundIn(const std::vector<std::string>& words, const std::string& text) {
  for (const std::string& word : words) {
    if (text.find(word) != std::string::npos) return true;
  }
  return false;
}

// A store over `chunks` chunks of the emulated megabyte from `segment` on,
// and nothing beside them.
std::unique_ptr<Store> StoreOf(std::uint16_t segment, std::uint32_t chunks) {
  auto store = std::make_unique<Store>();
  std::uint32_t paragraphs = chunks * FarChunks::kChunkParagraphs;
  store->memory().Allow(LinearOf({segment, 0}), paragraphs * kParagraphBytes);
  store->Hold(segment, paragraphs);
  return store;
}

List ListOf(Store& store, const std::vector<std::string>& words) {
  List list = store.Begin();
  EXPECT_NE(list, kNoList);
  for (const std::string& word : words) EXPECT_TRUE(store.Add(list, word)) << word;
  EXPECT_TRUE(store.Finish(list));
  return list;
}

TEST(FarWordStore, FindsWhatASearchForEachWordFinds) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> texts;
  } cases[] = {
      {{"MOUSE", "SB16"}, {"LH C:\\MOUSE\\MOUSE.COM", "MOUSE", "SET X=SB16", "MOUS", "SB1", "", "OUSEM"}},
      // At the start, at the end, the whole text, past the end.
      {{"ABC", "XYZ"}, {"ABCDEF", "DEFXYZ", "ABC", "XY", "QXYZ", "XYZQ", "AB"}},
      // Overlapping occurrences and a word that begins like another.
      {{"ABAB", "ABAC"}, {"ABABA", "AABAC", "ABAAB", "BABAB", "ABA"}},
      // Words of one and two bytes, alone and beside longer ones.
      {{"Q"}, {"Q", "AQ", "QA", "", "ABC"}},
      {{"QZ", "ABCD"}, {"QZ", "AQZ", "ZQ", "Q", "ABC", "XABCD", "QQZ"}},
      {{"Q", "QZ", "QZA"}, {"Z", "QQ", "AZ", "ZZZQ"}},
      {{"AB", "AC", "AD"}, {"XAD", "AE", "A", "CA", "DAC"}},
      // The empty word occurs in every text, the empty one too.
      {{"", "NEVER"}, {"", "ANY TEXT"}},
      // Words sharing their first three bytes, and one past the text's end.
      {{"DEVICEHIGH", "DEVICE=", "DEV"}, {"DEVICEHIGH=X", "DEVICE", "DEVIC", "XDEV", "DE"}},
      {{"LONGERTHANTEXT"}, {"LONGERTHANTEX", "LONGERTHANTEXT!"}},
      // Bytes past 7Fh and control bytes are bytes like any other.
      {{"\xe9t\xe9", "\x01\x02\x03"}, {"\xe9t\xe9", "t\xe9t\xe9", "\x01\x02", "\x00\x01\x02\x03"}},
      // Duplicates and comment-like words.
      {{"SAME", "SAME", "//x"}, {"SAME", "A//x", "//"}},
  };
  for (const Case& c : cases) {
    auto store = StoreOf(0x2000, 16);
    List list = ListOf(*store, c.words);
    for (const std::string& text : c.texts) {
      EXPECT_EQ(store->FoundIn(list, text), NaiveFoundIn(c.words, text))
          << "'" << text << "' with " << c.words.size() << " words from " << c.words[0];
    }
  }
}

// Words and texts over a few bytes, so that words of every length meet and
// overlap in the texts.
std::string RandomText(std::mt19937& random, std::size_t most) {
  static const char kBytes[] = "AB\xe9.";
  std::string text(random() % (most + 1), ' ');
  for (char& c : text) c = kBytes[random() % 4];
  return text;
}

TEST(FarWordStore, ManyListsBuiltSideBySideEachFindWhatTheirOwnWordsFind) {
  std::mt19937 random(20240611);
  auto store = StoreOf(0x1234, 40);
  std::vector<std::vector<std::string>> words(Store::kMostLists);
  std::vector<List> lists;
  for (std::size_t i = 0; i < words.size(); ++i) lists.push_back(store->Begin());
  EXPECT_EQ(store->Begin(), kNoList);  // no more lists than that at once
  // Their words go in interleaved, as no caller need keep to one list.
  for (int round = 0; round < 40; ++round) {
    for (std::size_t i = 0; i < lists.size(); ++i) {
      std::string word = RandomText(random, 1 + i);
      if (word.empty() && i % 2 == 0) continue;  // half the lists without the empty word
      words[i].push_back(word);
      ASSERT_TRUE(store->Add(lists[i], word));
    }
  }
  for (List list : lists) ASSERT_TRUE(store->Finish(list));
  for (int test = 0; test < 2000; ++test) {
    std::string text = RandomText(random, 12);
    std::size_t i = test % lists.size();
    ASSERT_EQ(store->FoundIn(lists[i], text), NaiveFoundIn(words[i], text))
        << "'" << text << "' in list " << i;
  }
  EXPECT_EQ(store->memory().faults(), 0);
}

TEST(FarWordStore, LongWordsAcrossChunksAndSegmentBoundariesAreFound) {
  // From linear F800h on, so that the lists' objects straddle 10000h, and
  // with words longer than a chunk and as long as a record holds.
  auto store = StoreOf(0x0f80, 60);
  std::string chunky(5000, 'C');
  chunky[4999] = 'D';
  std::string longest(Store::kLongestWord, 'L');
  longest[0] = 'M';
  longest.back() = 'N';
  std::vector<std::string> words = {"SHORTWORD", chunky, longest, "AFTERWARDS"};
  List list = ListOf(*store, words);
  struct Case {
    std::string text;
    bool found;
  } cases[] = {
      {"X" + chunky, true},
      {chunky.substr(0, 4999), false},
      {longest, true},
      {"  " + longest + "  ", true},
      {longest.substr(1), false},
      {longest.substr(0, longest.size() - 1) + "X", false},
      {"XAFTERWARDS", true},
  };
  for (const Case& c : cases) EXPECT_EQ(store->FoundIn(list, c.text), c.found) << c.text.size();
  EXPECT_EQ(store->memory().faults(), 0);
}

TEST(FarWordStore, AWordTooLongForARecordIsRefusedAndTheListReleased) {
  auto store = StoreOf(0x2000, 40);
  List list = store->Begin();
  ASSERT_TRUE(store->Add(list, "FIRST"));
  EXPECT_FALSE(store->Add(list, std::string(Store::kLongestWord + 1, 'W')));
  EXPECT_EQ(store->chunks().free_chunks(), 40u);
  EXPECT_FALSE(store->Add(list, "AGAIN"));  // released: used no more
  EXPECT_FALSE(store->FoundIn(list, "FIRST"));
}

TEST(FarWordStore, WhenTheMemoryRunsOutTheListIsReleasedWithAllItsMemory) {
  // Words of eight bytes take a paragraph each, after the list's first
  // table of 144 paragraphs; a chunk holds 256.
  struct Case {
    const char* what;
    std::uint32_t chunks;
    int words;
    int short_words;  // of two bytes, after them
    bool finished;
  } cases[] = {
      {"no room even for the first word's table", 0, 1, 0, false},
      {"words fill the only chunk", 1, 200, 0, false},
      {"the table of short words finds no room", 1, 112, 1, false},
      {"the words fit, the larger table they need when finished does not", 3, 300, 0, false},
      {"everything fits", 4, 300, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto store = StoreOf(0x3000, c.chunks);
    List list = store->Begin();
    ASSERT_NE(list, kNoList);
    bool added = true;
    std::vector<std::string> words;
    for (int i = 0; i < c.words + c.short_words && added; ++i) {
      words.push_back(i < c.words ? "W" + std::to_string(10000000 + i).substr(1) : "S" + std::to_string(i % 10));
      added = store->Add(list, words.back());
    }
    EXPECT_EQ(added && store->Finish(list), c.finished);
    if (c.finished) {
      for (const std::string& text : {"X" + words[100] + "X", std::string("XS1"), std::string("W000 S2")}) {
        EXPECT_EQ(store->FoundIn(list, text), NaiveFoundIn(words, text)) << text;
      }
      store->Release(list);
    }
    // Given back whole: a new list has all of the memory again.
    EXPECT_EQ(store->chunks().free_chunks(), c.chunks);
    EXPECT_FALSE(store->FoundIn(list, words[0]));
    EXPECT_EQ(store->Begin(), list);
    EXPECT_EQ(store->memory().faults(), 0);
  }
}

TEST(FarWordStore, AListOfThousandsOfWordsFindsWhatASearchForEachFinds) {
  // More words than the first table is made for: its records move to a
  // larger one when the list is finished.
  std::mt19937 random(7);
  auto store = StoreOf(0x2000, 40);
  std::vector<std::string> words;
  auto letters = [&](std::size_t count) {
    std::string text(count, ' ');
    for (char& c : text) c = static_cast<char>('A' + random() % 6);
    return text;
  };
  for (int i = 0; i < 3000; ++i) words.push_back(letters(5 + random() % 4));
  List list = ListOf(*store, words);
  int found = 0;
  for (int test = 0; test < 3000; ++test) {
    std::string text = letters(random() % 12);
    bool expected = NaiveFoundIn(words, text);
    ASSERT_EQ(store->FoundIn(list, text), expected) << text;
    found += expected ? 1 : 0;
  }
  EXPECT_GT(found, 100);  // both answers are tested
  EXPECT_LT(found, 2900);
  EXPECT_EQ(store->memory().faults(), 0);
}

TEST(FarWordStore, AReleasedListGivesItsMemoryToTheNext) {
  auto store = StoreOf(0x2000, 4);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> words;
    for (int i = 0; i < 150; ++i) words.push_back("R" + std::to_string(round) + "W" + std::to_string(i));
    List list = ListOf(*store, words);
    EXPECT_TRUE(store->FoundIn(list, "..R" + std::to_string(round) + "W149.."));
    EXPECT_FALSE(store->FoundIn(list, "R" + std::to_string(round + 1) + "W"));
    store->Release(list);
  }
  EXPECT_EQ(store->chunks().free_chunks(), 4u);
}

}  // namespace
}  // namespace msdos
