#ifndef STARTWRIGHT_BUILDER_WORD_MATCHER_H_
#define STARTWRIGHT_BUILDER_WORD_MATCHER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/word_automaton.h"

namespace builder {

// Tells whether a text contains any of a set of words, case-sensitively.
//
// Words of three bytes or more are grouped by a hash of their first three
// bytes; the hash's entry has a bit for each value of the low three bits of
// a fourth byte that some word of the group has (a word of three bytes
// takes all eight). A text is tested at each position with a handful of
// instructions that do not wait for one another; only where the entry says
// so are the few words of that group compared. Three bytes and a part of
// the fourth keep the positions marked few, even where the words and the
// text are made of the same few letters, while a word of three bytes
// still needs no key of its own. Words of one or two bytes are looked up
// exactly in a table of byte pairs. Building all that takes
// one pass over the words, so a handful of lines costs next to nothing, and
// many lines run far faster than an automaton's walk, where every byte waits
// for the load of the step before.
//
// Words that share long beginnings with each other and with the text would
// make the comparisons add up; once they come to more than the text asked
// about (and what building the automaton costs), the matcher builds an
// Aho-Corasick automaton and uses it from then on, so that the time stays
// linear in the text and the words. Memory stays linear in the words.
class WordMatcher {
 public:
  WordMatcher(const std::vector<std::string>& words, std::size_t max_table_cells);

  bool empty() const { return word_count_ == 0; }
  bool has_automaton() const { return automaton_.has_value(); }
  bool has_table() const { return automaton_ && automaton_->has_table(); }
  // True when some word occurs in `text`. An empty word occurs in every text.
  // Inline, since it is asked at every source line.
  bool FoundIn(std::string_view text) {
    if (word_count_ == 0 || has_empty_word_ || automaton_) return FoundOtherwise(text);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    return short_pairs_.empty() ? Search<false>(bytes, text.size()) : Search<true>(bytes, text.size());
  }

 private:
  struct Word {
    std::uint64_t head;   // the first eight bytes, little-endian, zeros after the word
    std::uint32_t start;  // into bytes_
    std::uint32_t length;
  };

  bool FoundOtherwise(std::string_view text);
  void GroupWords(const std::vector<std::string>& words);
  void AddShortWord(std::string_view word);
  // The entry of the words whose first three bytes are those at `three`.
  std::uint32_t EntryAt(const unsigned char* three) const;
  // Looks for the words at every position of the text, counts it as
  // scanned, and leaves it to the automaton where that is built part-way.
  template <bool kShortWords>
  bool Search(const unsigned char* text, std::size_t size);
  template <bool kShortWords>
  bool SearchPositions(const unsigned char* text, std::size_t size);
  // The last positions, where fewer than four bytes are left.
  bool SearchTail(const unsigned char* text, std::size_t at, std::size_t size);
  // Whether `entry`, the entry of the text at `at`, marks that position,
  // `left` bytes (three or more) before the text's end.
  bool MarkedNearEnd(std::uint32_t entry, const unsigned char* at, std::size_t left) const;
  bool ShortWordAt(const unsigned char* at, std::size_t left) const;
  // Compares the words of the group of `entry` with the text at `at`, and
  // builds the automaton when the comparisons come to too much.
  bool WordAt(const unsigned char* text, std::size_t at, std::size_t size, std::uint32_t entry);
  void BuildAutomaton();

  std::size_t word_count_ = 0;
  bool has_empty_word_ = false;
  std::size_t max_table_cells_;
  // The words of three bytes or more, hashed on their first three (the
  // multiplier keeps the first three bytes of four read as a little-endian
  // number: the fourth overflows out of the 32-bit product).
  static constexpr std::uint32_t kKeyMultiplier = 0x9E3779B1u << 8;
  bool has_three_byte_words_ = false;
  int hash_shift_ = 0;
  // The entries, and for each group of 2^kGroupBits of them where its words
  // start in words_ (the next group's start is where they end).
  static constexpr int kGroupBits = 3;
  std::vector<std::uint8_t> entries_;
  std::vector<std::uint32_t> group_starts_;  // and one more, where the last group ends
  std::vector<Word> words_;   // in the order of their groups, then the short words
  std::string bytes_;         // the words, in the same order
  // The words of one or two bytes: a bit for each pair of bytes that is such
  // a word or begins with one (empty when there is none), and a bit for each
  // byte that is one.
  std::vector<std::uint32_t> short_pairs_;
  std::uint32_t short_singles_[8] = {};
  // Words compared, and the text asked about so far: the automaton is built
  // when the one outgrows the other.
  std::size_t compared_ = 0;
  std::size_t scanned_ = 0;
  std::optional<WordAutomaton> automaton_;
};

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_WORD_MATCHER_H_
