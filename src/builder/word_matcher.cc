#include "builder/word_matcher.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace builder {

namespace {

// Four bytes as a little-endian number, whatever the host's order.
std::uint32_t Load4(const unsigned char* at) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
  } else {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
           std::uint32_t{at[3]} << 24;
  }
}

// Up to eight bytes as a little-endian number, zeros after `count` of them.
std::uint64_t LoadHead(const unsigned char* at, std::size_t count) {
  unsigned char eight[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  if (count >= 8) {
    std::memcpy(eight, at, 8);  // a copy of known size costs no call
  } else {
    std::memcpy(eight, at, count);
  }
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t value;
    std::memcpy(&value, eight, 8);
    return value;
  } else {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= std::uint64_t{eight[i]} << (8 * i);
    return value;
  }
}

// The bytes of a head that are a word's of `length` bytes.
std::uint64_t HeadMask(std::size_t length) {
  return length >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
}

bool BitAt(const std::uint32_t* bits, std::uint32_t index) {
  return (bits[index >> 5] >> (index & 31)) & 1;
}

void SetBit(std::uint32_t* bits, std::uint32_t index) { bits[index >> 5] |= std::uint32_t{1} << (index & 31); }

}  // namespace

WordMatcher::WordMatcher(const std::vector<std::string>& words, std::size_t max_table_cells)
    : word_count_(words.size()), max_table_cells_(max_table_cells) {
  for (const std::string& word : words) has_empty_word_ = has_empty_word_ || word.empty();
  if (word_count_ != 0 && !has_empty_word_) GroupWords(words);
}

std::uint32_t WordMatcher::EntryAt(const unsigned char* three) const {
  std::uint32_t bytes =
      std::uint32_t{three[0]} | std::uint32_t{three[1]} << 8 | std::uint32_t{three[2]} << 16;
  return (bytes * kKeyMultiplier) >> hash_shift_;
}

void WordMatcher::GroupWords(const std::vector<std::string>& words) {
  std::size_t long_words = 0;
  std::size_t three_byte_words = 0;
  for (const std::string& word : words) {
    bytes_.append(word);
    if (word.size() == 3) ++three_byte_words;
    if (word.size() > 3) ++long_words;
  }
  has_three_byte_words_ = three_byte_words != 0;
  // Each entry stands for the words whose first three bytes hash to it, a
  // bit for each value of the fourth byte's low three bits; a word of three
  // bytes takes all eight. Some 16 entries for each longer word, and 128
  // for each of three bytes, keep them mostly clear: a position marked for
  // no word costs a mispredicted branch.
  const std::size_t wanted = 16 * long_words + 128 * three_byte_words;
  int hash_bits = 5;
  while (hash_bits < 30 && (std::size_t{1} << hash_bits) < wanted) ++hash_bits;
  hash_shift_ = 32 - hash_bits;
  entries_.assign(std::size_t{1} << hash_bits, 0);
  group_starts_.assign((entries_.size() >> kGroupBits) + 1, 0);

  // A counting sort by group of entries: each group's count of words, then
  // where they start; placing the words moves each start on to the next
  // group's, and a shift puts them back.
  auto entry_of = [this](const std::string& word) {
    return EntryAt(reinterpret_cast<const unsigned char*>(word.data()));
  };
  for (const std::string& word : words) {
    if (word.size() < 3) continue;
    const std::uint32_t entry = entry_of(word);
    // All eight bits for a word of three bytes, else the one bit of its fourth byte.
    entries_[entry] |= static_cast<unsigned char>(
        word.size() == 3 ? 0xFF : 1 << (static_cast<unsigned char>(word[3]) & 7));
    ++group_starts_[(entry >> kGroupBits) + 1];
  }
  for (std::size_t g = 1; g < group_starts_.size(); ++g) group_starts_[g] += group_starts_[g - 1];
  words_.resize(words.size());
  std::size_t start = 0;
  std::size_t short_words = long_words + three_byte_words;
  for (const std::string& word : words) {
    const Word kept = {LoadHead(reinterpret_cast<const unsigned char*>(word.data()), word.size()),
                       static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(word.size())};
    start += word.size();
    if (word.size() >= 3) {
      words_[group_starts_[entry_of(word) >> kGroupBits]++] = kept;
    } else {
      words_[short_words++] = kept;  // only for the automaton, should it be built
      AddShortWord(word);
    }
  }
  for (std::size_t g = group_starts_.size() - 1; g > 0; --g) group_starts_[g] = group_starts_[g - 1];
  group_starts_[0] = 0;
}

void WordMatcher::AddShortWord(std::string_view word) {
  if (short_pairs_.empty()) short_pairs_.assign(65536 / 32, 0);
  const auto first = static_cast<unsigned char>(word[0]);
  if (word.size() == 2) {
    SetBit(short_pairs_.data(), first | std::uint32_t{static_cast<unsigned char>(word[1])} << 8);
    return;
  }
  if (BitAt(short_singles_, first)) return;
  SetBit(short_singles_, first);
  // The pairs it begins lie one entry of eight apart.
  for (std::uint32_t entry = first >> 5; entry < short_pairs_.size(); entry += 8) {
    short_pairs_[entry] |= std::uint32_t{1} << (first & 31);
  }
}

bool WordMatcher::FoundOtherwise(std::string_view text) {
  if (word_count_ == 0) return false;
  if (has_empty_word_) return true;
  return automaton_->FoundIn(text);
}

template <bool kShortWords>
bool WordMatcher::Search(const unsigned char* text, std::size_t size) {
  const bool found = SearchPositions<kShortWords>(text, size);
  if (!automaton_) {
    scanned_ += size;
    return found;
  }
  // The comparisons came to too much part-way: the automaton takes the
  // whole text again.
  return automaton_->FoundIn(std::string_view(reinterpret_cast<const char*>(text), size));
}

template <bool kShortWords>
bool WordMatcher::SearchPositions(const unsigned char* text, std::size_t size) {
  const std::uint8_t* const entries = entries_.data();
  const std::uint32_t* const pairs = short_pairs_.data();
  const int shift = hash_shift_;
  // Four bytes are read at each position while four are left: the product
  // keeps the first three (the fourth overflows out of it), and the fourth
  // picks the entry's bit. The loop that finds the next marked position
  // calls nothing, so that it keeps all it needs in registers.
  const unsigned char* const stop = size >= 4 ? text + (size - 3) : text;
  std::uint32_t entry = 0;
  bool short_word = false;
  auto next_marked = [&](const unsigned char* here) {
    for (; here < stop; ++here) {
      const std::uint32_t four = Load4(here);
      if constexpr (kShortWords) {
        if (BitAt(pairs, four & 0xFFFF)) {
          short_word = true;
          return here;
        }
      }
      entry = (four * kKeyMultiplier) >> shift;
      if ((entries[entry] >> ((four >> 24) & 7)) & 1) [[unlikely]] return here;
    }
    return stop;
  };
  for (const unsigned char* here = next_marked(text); here < stop; here = next_marked(here + 1)) {
    if (short_word) return true;
    if (WordAt(text, static_cast<std::size_t>(here - text), size, entry)) return true;
    if (automaton_) return false;  // Search asks it
  }
  if (size < 4 || kShortWords) return SearchTail(text, static_cast<std::size_t>(stop - text), size);
  entry = EntryAt(text + size - 3);
  return MarkedNearEnd(entry, text + size - 3, 3) && WordAt(text, size - 3, size, entry);
}

bool WordMatcher::SearchTail(const unsigned char* text, std::size_t at, std::size_t size) {
  // Past the last key only the short words are left to look for.
  const std::size_t end = short_pairs_.empty() ? (size < 3 ? 0 : size - 2) : size;
  for (; at < end; ++at) {
    const std::size_t left = size - at;
    if (ShortWordAt(text + at, left)) return true;
    if (left < 3) continue;
    const std::uint32_t entry = EntryAt(text + at);
    if (MarkedNearEnd(entry, text + at, left)) {
      if (WordAt(text, at, size, entry)) return true;
      if (automaton_) return false;
    }
  }
  return false;
}

bool WordMatcher::MarkedNearEnd(std::uint32_t entry, const unsigned char* at, std::size_t left) const {
  const std::uint8_t marks = entries_[entry];
  // Where three bytes are left, only a word of three can start.
  if (left == 3) return has_three_byte_words_ && marks != 0;
  return ((marks >> (at[3] & 7)) & 1) != 0;
}

bool WordMatcher::ShortWordAt(const unsigned char* at, std::size_t left) const {
  if (short_pairs_.empty()) return false;
  if (left >= 2) return BitAt(short_pairs_.data(), at[0] | std::uint32_t{at[1]} << 8);
  return BitAt(short_singles_, at[0]);
}

bool WordMatcher::WordAt(const unsigned char* text, std::size_t at, std::size_t size,
                         std::uint32_t entry) {
  const unsigned char* here = text + at;
  const std::size_t left = size - at;
  // The first eight bytes of each word are compared at once.
  const std::uint64_t head = LoadHead(here, left);
  const Word* word = words_.data() + group_starts_[entry >> kGroupBits];
  const Word* const end = words_.data() + group_starts_[(entry >> kGroupBits) + 1];
  compared_ += static_cast<std::size_t>(end - word);
  for (; word < end; ++word) {
    if (((head ^ word->head) & HeadMask(word->length)) != 0 || word->length > left) continue;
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
  words.reserve(words_.size());
  for (const Word& word : words_) words.emplace_back(bytes_.data() + word.start, word.length);
  automaton_.emplace(words, max_table_cells_);
  // The words' own forms are not needed any more.
  std::vector<std::uint8_t>().swap(entries_);
  std::vector<std::uint32_t>().swap(group_starts_);
  std::vector<Word>().swap(words_);
  std::string().swap(bytes_);
  std::vector<std::uint32_t>().swap(short_pairs_);
}

// FoundIn, inline, asks for both.
template bool WordMatcher::Search<false>(const unsigned char* text, std::size_t size);
template bool WordMatcher::Search<true>(const unsigned char* text, std::size_t size);

}  // namespace builder
