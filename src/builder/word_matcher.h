#ifndef STARTWRIGHT_BUILDER_WORD_MATCHER_H_
#define STARTWRIGHT_BUILDER_WORD_MATCHER_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace builder {

// Tells whether a text contains any of a set of words, case-sensitively, in
// one pass over the text whatever the number of words (an Aho-Corasick
// automaton built once). Word sets whose full transition table over the
// byte classes that occur in the words fits in `max_table_cells` get that
// table; larger ones keep the sparse trie and follow failure links, so
// memory stays linear in the words.
class WordMatcher {
 public:
  WordMatcher(const std::vector<std::string>& words, std::size_t max_table_cells);

  bool empty() const { return empty_; }
  bool has_table() const { return class_count_ != 0; }
  // True when some word occurs in `text`. An empty word occurs in every text.
  bool FoundIn(std::string_view text) const;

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

  void BuildTrie(const std::vector<std::string>& words);
  // Links each node to its failure target; returns the nodes breadth-first.
  std::vector<std::uint32_t> LinkFailures();
  void BuildTable(const std::vector<std::uint32_t>& breadth_first, std::size_t max_table_cells);
  std::uint32_t Child(std::uint32_t node, unsigned char byte) const;
  std::uint32_t Step(std::uint32_t node, unsigned char byte) const;

  bool empty_ = true;
  std::vector<Node> nodes_;
  std::vector<Edge> edges_;
  // The full table, when built: class_of_ maps a byte to its column.
  std::array<std::uint16_t, 256> class_of_{};
  std::uint32_t class_count_ = 0;
  std::vector<std::uint32_t> table_;  // state * class_count_ + class; top bit marks a match
};

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_WORD_MATCHER_H_
