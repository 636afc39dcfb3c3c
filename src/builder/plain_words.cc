#include "builder/plain_words.h"

#include <cstring>

namespace builder {

void PlainWords::Count(std::string_view word) {
  if (word.size() < 2) return;
  group_ends_[GroupOf(word)] += static_cast<std::uint32_t>(word.size() + 1);
}

void PlainWords::TakeMemory() {
  // Each group's count becomes its start: words are then placed as in a
  // counting sort, and each start moves on to the group's end.
  std::uint32_t start = 0;
  for (std::uint32_t& end : group_ends_) {
    std::uint32_t bytes = end;
    end = start;
    start += bytes;
  }
  words_.assign(start, '\0');
  counting_ = false;
}

void PlainWords::Add(std::string_view word) {
  if (counting_) TakeMemory();
  if (word.empty()) {
    has_empty_word_ = true;
  } else if (word.size() == 1) {
    single_bytes_[static_cast<unsigned char>(word[0])] = true;
  } else {
    std::uint32_t& next = group_ends_[GroupOf(word)];
    word.copy(words_.data() + next, word.size());
    next += static_cast<std::uint32_t>(word.size() + 1);
  }
}

bool PlainWords::FoundIn(std::string_view text) const {
  if (has_empty_word_) return true;
  const char* all = words_.data();
  for (std::size_t at = 0; at < text.size(); ++at) {
    auto first = static_cast<unsigned char>(text[at]);
    if (single_bytes_[first]) return true;
    if (at + 1 == text.size()) break;
    std::size_t group = GroupOf(first, static_cast<unsigned char>(text[at + 1]));
    const char* word = all + (group == 0 ? 0 : group_ends_[group - 1]);
    const char* end = all + group_ends_[group];
    std::string_view rest = text.substr(at);
    while (word < end) {
      std::size_t same = 0;
      while (word[same] != '\0' && same < rest.size() && word[same] == rest[same]) ++same;
      if (word[same] == '\0') return true;
      const std::size_t left = static_cast<std::size_t>(end - word) - same;  // word < end
      word = static_cast<const char*>(std::memchr(word + same, '\0', left)) + 1;
    }
  }
  return false;
}

}  // namespace builder
