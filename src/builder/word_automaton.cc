#include "builder/word_automaton.h"

#include <algorithm>

namespace builder {

namespace {

constexpr std::uint32_t kNoNode = 0xffffffff;
constexpr std::uint32_t kMatchBit = 0x80000000;

}  // namespace

WordAutomaton::WordAutomaton(const std::vector<std::string_view>& words,
                             std::size_t max_table_cells) {
  BuildTrie(words);
  LinkFailures();
  ClassifyBytes();
  table_cells_ = nodes_.size() * class_count_;
  // The limit also keeps row starts below kMatchBit.
  if (table_cells_ > std::min<std::size_t>(max_table_cells, kMatchBit - 1)) table_cells_ = 0;
}

void WordAutomaton::BuildTrie(const std::vector<std::string_view>& words) {
  // Built as first-child/next-sibling lists first (no allocation per node, so
  // a word of a megabyte stays cheap), then flattened into sorted edge runs.
  struct Draft {
    std::uint32_t first_child = kNoNode;
    std::uint32_t next_sibling = kNoNode;
    unsigned char byte = 0;
    bool ends_word = false;
  };
  std::vector<Draft> draft(1);
  for (std::string_view word : words) {
    std::uint32_t node = 0;
    for (char c : word) {
      auto byte = static_cast<unsigned char>(c);
      std::uint32_t child = draft[node].first_child;
      while (child != kNoNode && draft[child].byte != byte) child = draft[child].next_sibling;
      if (child == kNoNode) {
        child = static_cast<std::uint32_t>(draft.size());
        Draft added;
        added.byte = byte;
        added.next_sibling = draft[node].first_child;
        draft.push_back(added);
        draft[node].first_child = child;
      }
      node = child;
    }
    draft[node].ends_word = true;
  }
  nodes_.resize(draft.size());
  edges_.reserve(draft.size() - 1);
  for (std::size_t i = 0; i < draft.size(); ++i) {
    nodes_[i].first_edge = static_cast<std::uint32_t>(edges_.size());
    nodes_[i].ends_word = draft[i].ends_word;
    for (std::uint32_t c = draft[i].first_child; c != kNoNode; c = draft[c].next_sibling) {
      edges_.push_back({draft[c].byte, c});
    }
    nodes_[i].edge_count = static_cast<std::uint32_t>(edges_.size()) - nodes_[i].first_edge;
    std::sort(edges_.begin() + nodes_[i].first_edge, edges_.end(),
              [](const Edge& x, const Edge& y) { return x.byte < y.byte; });
  }
}

std::uint32_t WordAutomaton::Child(std::uint32_t node, unsigned char byte) const {
  const Edge* begin = edges_.data() + nodes_[node].first_edge;
  const Edge* end = begin + nodes_[node].edge_count;
  const Edge* found = std::lower_bound(
      begin, end, byte, [](const Edge& edge, unsigned char b) { return edge.byte < b; });
  return (found != end && found->byte == byte) ? found->target : kNoNode;
}

std::uint32_t WordAutomaton::Step(std::uint32_t node, unsigned char byte) const {
  for (;;) {
    std::uint32_t next = Child(node, byte);
    if (next != kNoNode) return next;
    if (node == 0) return 0;
    node = nodes_[node].fail;
  }
}

std::vector<std::uint32_t> WordAutomaton::BreadthFirst() const {
  std::vector<std::uint32_t> order;
  order.reserve(nodes_.size());
  order.push_back(0);
  for (std::size_t head = 0; head < order.size(); ++head) {
    const Node& node = nodes_[order[head]];
    for (std::uint32_t e = 0; e < node.edge_count; ++e) order.push_back(edges_[node.first_edge + e].target);
  }
  return order;
}

void WordAutomaton::LinkFailures() {
  // Breadth-first, so that every failure target is linked before its users.
  for (std::uint32_t node : BreadthFirst()) {
    if (node != 0 && nodes_[nodes_[node].fail].ends_word) nodes_[node].ends_word = true;
    for (std::uint32_t e = 0; e < nodes_[node].edge_count; ++e) {
      const Edge& edge = edges_[nodes_[node].first_edge + e];
      nodes_[edge.target].fail = node == 0 ? 0 : Step(nodes_[node].fail, edge.byte);
    }
  }
}

void WordAutomaton::ClassifyBytes() {
  std::array<bool, 256> used{};
  for (const Edge& edge : edges_) used[edge.byte] = true;
  class_count_ = 1;  // column 0: every byte that no word holds leads to the root
  for (std::size_t b = 0; b < 256; ++b) {
    class_of_[b] = used[b] ? static_cast<std::uint16_t>(class_count_++) : 0;
  }
}

void WordAutomaton::BuildTable() {
  table_.assign(table_cells_, 0);
  // In breadth-first order a node's failure row is complete before its own.
  for (std::uint32_t node : BreadthFirst()) {
    std::uint32_t* row = &table_[std::size_t{node} * class_count_];
    if (node != 0) {
      const std::uint32_t* fail_row = &table_[std::size_t{nodes_[node].fail} * class_count_];
      std::copy(fail_row, fail_row + class_count_, row);
    }
    for (std::uint32_t e = 0; e < nodes_[node].edge_count; ++e) {
      const Edge& edge = edges_[nodes_[node].first_edge + e];
      // Cells hold the start of the next state's row, so a step needs no multiply.
      row[class_of_[edge.byte]] = static_cast<std::uint32_t>(edge.target * class_count_) |
                                  (nodes_[edge.target].ends_word ? kMatchBit : 0);
    }
  }
}

bool WordAutomaton::FoundIn(std::string_view text) {
  if (nodes_[0].ends_word) return true;  // an empty word
  if (has_table()) return FoundInTable(text);
  scanned_ += text.size();
  // A byte through the trie costs some ten to thirty times what a cell of
  // the table costs to fill, so the table pays once the text asked about
  // comes to an eighth of its cells.
  if (table_cells_ != 0 && scanned_ >= table_cells_ / 8) {
    BuildTable();
    return FoundInTable(text);
  }
  return FoundInTrie(text);
}

bool WordAutomaton::FoundInTable(std::string_view text) const {
  std::uint32_t row = 0;
  for (char c : text) {
    std::uint32_t cell = table_[row + class_of_[static_cast<unsigned char>(c)]];
    if (cell & kMatchBit) return true;
    row = cell;
  }
  return false;
}

bool WordAutomaton::FoundInTrie(std::string_view text) const {
  std::uint32_t node = 0;
  for (char c : text) {
    node = Step(node, static_cast<unsigned char>(c));
    if (nodes_[node].ends_word) return true;
  }
  return false;
}

}  // namespace builder
