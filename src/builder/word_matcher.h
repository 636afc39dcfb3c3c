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
// The words are grouped by a hash of their first bytes (three, or all of the
// shortest word's when it is shorter), and a bitmap tells which hashes some
// word has. A text is tested at each position with a few instructions and
// no dependence between positions; only where the bitmap says so are the
// words of that group compared. Building that takes one pass over the
// words, so a handful of lines costs next to nothing, and with few words
// per group many lines run far faster than an automaton's walk from one
// state to the next, which makes every byte wait for the load before it.
//
// Words that share long beginnings with each other and with the text would
// make those comparisons add up; once they come to more than the text asked
// about (plus what building the automaton costs), the matcher builds an
// Aho-Corasick automaton and uses it from then on, so that the time stays
// linear in the text and the words. Memory stays linear in the words.
class WordMatcher {
 public:
  WordMatcher(const std::vector<std::string>& words, std::size_t max_table_cells);

  bool empty() const { return word_count_ == 0; }
  bool has_automaton() const { return automaton_.has_value(); }
  bool has_table() const { return automaton_ && automaton_->has_table(); }
  // True when some word occurs in `text`. An empty word occurs in every text.
  bool FoundIn(std::string_view text);

 private:
  void GroupWords(const std::vector<std::string>& words);
  template <int kKeyLength>
  bool Search(const unsigned char* text, std::size_t size);
  // Compares the words of the group of `hash` with the text at `at`, and
  // builds the automaton when the comparisons come to too much.
  bool WordAt(const unsigned char* text, std::size_t at, std::size_t size, std::uint32_t hash);
  void BuildAutomaton();

  std::size_t word_count_ = 0;
  bool has_empty_word_ = false;
  int key_length_ = 3;
  int hash_shift_ = 0;
  std::size_t max_table_cells_;
  std::vector<std::uint32_t> marks_;        // a bit for each hash some word has
  std::vector<std::uint32_t> group_start_;  // into words_ for each group of hashes
  struct Word {
    std::uint64_t head;       // the first eight bytes, little-endian, zeros after the word
    std::uint64_t head_mask;  // the bytes of head that are the word's
    std::uint32_t start;      // into bytes_
    std::uint32_t length;
  };
  std::vector<Word> words_;  // in group order
  std::string bytes_;        // the words, in the same order
  // Bytes compared, and the text asked about so far: the automaton is built
  // when the one outgrows the other.
  std::size_t compared_ = 0;
  std::size_t scanned_ = 0;
  std::optional<WordAutomaton> automaton_;
};

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_WORD_MATCHER_H_
