#ifndef STARTWRIGHT_BUILDER_PLAIN_WORDS_H_
#define STARTWRIGHT_BUILDER_PLAIN_WORDS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace builder {

// Tells whether a text contains any of a set of words, case-sensitively,
// holding little more than the words themselves: for platforms where the
// one-pass matcher takes too much memory. The words are kept grouped by
// their first two bytes, each followed by a NUL (no word holds one), so
// that at each position of a text only the few words of one group are
// compared.
class PlainWords {
 public:
  // Filled in two passes over the same words in the same order: Count with
  // each, then Add with each. The memory for the words is taken once, at
  // the first Add.
  void Count(std::string_view word);
  void Add(std::string_view word);

  // True when some word occurs in `text`. An empty word occurs in every text.
  bool FoundIn(std::string_view text) const;

 private:
  static constexpr std::size_t kGroups = 256;
  static std::size_t GroupOf(unsigned char first, unsigned char second) {
    return (first * 37u + second) % kGroups;
  }
  // The group of a word of two bytes or more: that of its first two.
  static std::size_t GroupOf(std::string_view word) {
    return GroupOf(static_cast<unsigned char>(word[0]), static_cast<unsigned char>(word[1]));
  }
  void TakeMemory();

  bool has_empty_word_ = false;
  std::array<bool, 256> single_bytes_{};  // the words of one byte
  bool counting_ = true;
  // While counting, the bytes of each group; while adding, where its next
  // word goes; after that, where the group ends (and the next one begins).
  std::vector<std::uint32_t> group_ends_ = std::vector<std::uint32_t>(kGroups);
  std::string words_;
};

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_PLAIN_WORDS_H_
