#include "builder/word_matcher.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace builder {

namespace {

// A group holds the words of eight neighbouring hashes: the bitmap is what
// each position looks at, and it is the one that has to stay small.
constexpr int kGroupShift = 4;

// Four bytes as a little-endian number, whatever the host's order.
std::uint32_t Load4(const unsigned char* at) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
  } else {
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
  }
}

// Up to eight bytes as a little-endian number, zeros after `count` of them.
std::uint64_t LoadHead(const unsigned char* at, std::size_t count) {
  if (count >= 8 && std::endian::native == std::endian::little) {
    std::uint64_t value;
    std::memcpy(&value, at, 8);
    return value;
  }
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count && i < 8; ++i) value |= std::uint64_t{at[i]} << (8 * i);
  return value;
}

// Multiplying four bytes read as above by this keeps the first `length` of
// them only: the others overflow out of the 32 bits.
constexpr std::uint32_t KeyMultiplier(int length) { return 0x9E3779B1u << (32 - 8 * length); }

}  // namespace

WordMatcher::WordMatcher(const std::vector<std::string>& words, std::size_t max_table_cells)
    : max_table_cells_(max_table_cells) {
  word_count_ = words.size();
  std::size_t shortest = static_cast<std::size_t>(-1);
  for (const std::string& word : words) shortest = std::min(shortest, word.size());
  has_empty_word_ = shortest == 0;
  if (word_count_ != 0 && !has_empty_word_) GroupWords(words);
}

void WordMatcher::GroupWords(const std::vector<std::string>& words) {
  std::size_t shortest = words[0].size();
  std::size_t total = 0;
  for (const std::string& word : words) {
    shortest = std::min(shortest, word.size());
    total += word.size();
  }
  key_length_ = static_cast<int>(std::min<std::size_t>(shortest, 4));
  // Some 128 bits for each word keep the bitmap mostly clear (a position
  // whose hash is marked for no word costs a mispredicted branch); more
  // bits than keys would stay unused.
  int hash_bits = 8;
  while (hash_bits < 8 * key_length_ && hash_bits < 31 && (std::size_t{1} << hash_bits) < 256 * word_count_) {
    ++hash_bits;
  }
  hash_shift_ = 32 - hash_bits;
  marks_.assign((std::size_t{1} << hash_bits) / 32 + 1, 0);
  group_start_.assign((std::size_t{1} << (hash_bits - kGroupShift)) + 1, 0);

  // A counting sort by group: each group's count, then its start.
  std::vector<std::uint32_t> hashes(word_count_);
  for (std::size_t i = 0; i < word_count_; ++i) {
    unsigned char first[4] = {0, 0, 0, 0};
    words[i].copy(reinterpret_cast<char*>(first), key_length_);
    hashes[i] = (Load4(first) * KeyMultiplier(key_length_)) >> hash_shift_;
    marks_[hashes[i] >> 5] |= std::uint32_t{1} << (hashes[i] & 31);
    ++group_start_[(hashes[i] >> kGroupShift) + 1];
  }
  for (std::size_t g = 1; g < group_start_.size(); ++g) group_start_[g] += group_start_[g - 1];
  std::vector<std::uint32_t> order(word_count_);
  std::vector<std::uint32_t> next(group_start_.begin(), group_start_.end() - 1);
  for (std::size_t i = 0; i < word_count_; ++i) order[next[hashes[i] >> kGroupShift]++] = static_cast<std::uint32_t>(i);
  bytes_.reserve(total);
  words_.reserve(word_count_);
  for (std::uint32_t i : order) {
    const std::string& word = words[i];
    Word& added = words_.emplace_back();
    added.head = LoadHead(reinterpret_cast<const unsigned char*>(word.data()), word.size());
    added.head_mask = word.size() >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * word.size())) - 1;
    added.start = static_cast<std::uint32_t>(bytes_.size());
    added.length = static_cast<std::uint32_t>(word.size());
    bytes_.append(word);
  }
}

bool WordMatcher::FoundIn(std::string_view text) {
  if (word_count_ == 0) return false;
  if (has_empty_word_) return true;
  if (!automaton_) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    bool found = key_length_ == 4   ? Search<4>(bytes, text.size())
                 : key_length_ == 3 ? Search<3>(bytes, text.size())
                 : key_length_ == 2 ? Search<2>(bytes, text.size())
                                    : Search<1>(bytes, text.size());
    if (!automaton_) {
      scanned_ += text.size();
      return found;
    }
    // The comparisons came to too much part-way: the automaton takes the
    // whole text again.
  }
  return automaton_->FoundIn(text);
}

template <int kKeyLength>
bool WordMatcher::Search(const unsigned char* text, std::size_t size) {
  const std::uint32_t* const marks = marks_.data();
  const int shift = hash_shift_;
  std::uint32_t hash = 0;
  // The first position from `at` on whose hash some word has, or `size`.
  // Four bytes are read at each position while four are left, the last
  // positions' bytes one by one.
  auto next_marked = [&](std::size_t at) {
    if (size >= 4) {
      const unsigned char* const stop = text + (size - 3);
      for (const unsigned char* here = text + at; here < stop; ++here) {
        hash = (Load4(here) * KeyMultiplier(kKeyLength)) >> shift;
        if ((marks[hash >> 5] >> (hash & 31)) & 1) [[unlikely]] return static_cast<std::size_t>(here - text);
      }
      at = std::max(at, size - 3);
    }
    for (; at + kKeyLength <= size; ++at) {
      std::uint32_t key = 0;
      for (int b = 0; b < kKeyLength; ++b) key |= static_cast<std::uint32_t>(text[at + b]) << (8 * b);
      hash = (key * KeyMultiplier(kKeyLength)) >> shift;
      if ((marks[hash >> 5] >> (hash & 31)) & 1) return at;
    }
    return size;
  };
  for (std::size_t at = next_marked(0); at < size; at = next_marked(at + 1)) {
    if (WordAt(text, at, size, hash)) return true;
    if (automaton_) return false;  // FoundIn asks it
  }
  return false;
}

bool WordMatcher::WordAt(const unsigned char* text, std::size_t at, std::size_t size,
                         std::uint32_t hash) {
  const unsigned char* here = text + at;
  const std::size_t left = size - at;
  // The first eight bytes of each word are compared at once.
  const std::uint64_t head = LoadHead(here, left);
  const Word* const end = words_.data() + group_start_[(hash >> kGroupShift) + 1];
  const Word* word = words_.data() + group_start_[hash >> kGroupShift];
  compared_ += end - word;
  for (; word < end; ++word) {
    if (((head ^ word->head) & word->head_mask) != 0 || word->length > left) continue;
    if (word->length <= 8) return true;
    const unsigned char* rest = reinterpret_cast<const unsigned char*>(bytes_.data()) + word->start;
    std::size_t same = 8;
    while (same < word->length && rest[same] == here[same]) ++same;
    if (same == word->length) return true;
    compared_ += same - 8;
  }
  // A word compared costs about what a position costs, and building the
  // automaton a few hundred instructions a byte of the words: once the
  // comparisons come to more than twice the text and that, it pays.
  if (compared_ > 2 * (scanned_ + at) + 64 * bytes_.size()) BuildAutomaton();
  return false;
}

void WordMatcher::BuildAutomaton() {
  std::vector<std::string_view> words;
  words.reserve(word_count_);
  for (const Word& word : words_) words.emplace_back(bytes_.data() + word.start, word.length);
  automaton_.emplace(words, max_table_cells_);
  // The groups are not needed any more.
  std::vector<std::uint32_t>().swap(marks_);
  std::vector<std::uint32_t>().swap(group_start_);
  std::vector<Word>().swap(words_);
  std::string().swap(bytes_);
}

}  // namespace builder
