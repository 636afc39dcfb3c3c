#ifndef STARTWRIGHT_BUILDER_WORD_AUTOMATON_H_
#define STARTWRIGHT_BUILDER_WORD_AUTOMATON_H_

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace builder {

// Tells whether a text contains any of a set of words, case-sensitively, in
// one pass over the text whatever the words (an Aho-Corasick automaton):
// the word matcher's fallback for words that share long beginnings with
// each other and with the text. It follows the sparse trie and its failure
// links at first; once the texts it was asked about add up to an eighth of
// the size of the full transition table over the byte classes that occur in
// the words, it builds that table, if it fits in `max_table_cells`, and
// steps through it from then on. So a few lines never pay for a table, many
// lines run at table speed, and memory stays linear in the words where the
// table does not fit.
class WordAutomaton {
 public:
  WordAutomaton(const std::vector<std::string_view>& words, std::size_t max_table_cells);

  bool has_table() const { return !table_.empty(); }
  // True when some word occurs in `text`. An empty word occurs in every text.
  bool FoundIn(std::string_view text);

 private:
  struct Node {
    std::uint32_t first_edge = 0;  // into edges_, sorted by byte
    std::uint32_t edge_count = 0;
    std::uint32_t fail = 0;
    bool ends_word = false;  // a word, or a suffix that is a word, ends here
  };
  struct Edge {
    unsigned char byte;
    std::uint32_t target;
  };

  void BuildTrie(const std::vector<std::string_view>& words);
  // The nodes in breadth-first order, the root first.
  std::vector<std::uint32_t> BreadthFirst() const;
  void LinkFailures();
  // Gives each byte that occurs in a word a column of the table.
  void ClassifyBytes();
  void BuildTable();
  std::uint32_t Child(std::uint32_t node, unsigned char byte) const;
  std::uint32_t Step(std::uint32_t node, unsigned char byte) const;
  bool FoundInTrie(std::string_view text) const;
  bool FoundInTable(std::string_view text) const;

  std::vector<Node> nodes_;
  std::vector<Edge> edges_;
  // The full table, once built: class_of_ maps a byte to its column.
  std::array<std::uint16_t, 256> class_of_{};
  std::uint32_t class_count_ = 0;
  std::size_t table_cells_ = 0;  // 0 when the table may not be built
  std::size_t scanned_ = 0;      // bytes followed through the trie so far
  std::vector<std::uint32_t> table_;  // state * class_count_ + class; top bit marks a match
};

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_WORD_AUTOMATON_H_
