#include "builder/word_list.h"

#include <cstring>
#include <vector>

#include "textio/input_stream.h"
#include "textio/memory_report.h"
#include "textio/text_helpers.h"
#include "textio/text_reading.h"

namespace builder {

template <typename Take>
bool WordList::ScanWords(Take take) const {
  textio::InputStream list = textio::InputStream::OpenOrReport(files_, console_, name_);
  std::string word;
  for (textio::ReadEntry(list, word, textio::EntryKind::kWord); !list.failed();
       textio::ReadEntry(list, word, textio::EntryKind::kWord)) {
    if (take(word)) return true;
  }
  list.Close();
  return false;
}

WordList::WordList(dosfs::DosFiles& files, textio::OutputStream& console, std::string_view name)
    : files_(files), console_(console), name_(name) {
  textio::FileInUse in_use(name);
  const std::size_t limit = files.sizes().word_list_bytes;
  const std::size_t matcher_limit = files.sizes().matcher_word_bytes;
  std::vector<std::string> words;
  std::size_t bytes = 0;
  std::size_t count = 0;
  bool for_matcher = true;
  ScanWords([&](const std::string& word) {
    bytes += word.size();
    ++count;
    if (for_matcher && (bytes > matcher_limit || (limit != 0 && bytes > limit))) {
      for_matcher = false;
      std::vector<std::string>().swap(words);
    }
    if (for_matcher) words.push_back(word);
    return false;
  });
  empty_ = count == 0;
  if (for_matcher) {
    matcher_.emplace(words, files.sizes().matcher_table_cells);
  } else if (limit == 0 || bytes <= limit) {
    HoldPlainWords(bytes, count);
  }
}

void WordList::HoldPlainWords(std::size_t bytes, std::size_t count) {
  // A second reading, so that the memory is taken once and exactly.
  plain_words_.emplace();
  plain_words_->reserve(bytes + count);
  ScanWords([&](const std::string& word) {
    plain_words_->append(word).push_back('\0');
    return false;
  });
}

bool WordList::FoundIn(std::string_view text) const {
  if (matcher_) return matcher_->FoundIn(text);
  if (!plain_words_) {
    return ScanWords([text](const std::string& word) { return textio::Contains(text, word); });
  }
  const char* word = plain_words_->data();
  const char* end = word + plain_words_->size();
  while (word < end) {
    std::size_t length = std::strlen(word);
    if (textio::Contains(text, std::string_view(word, length))) return true;
    word += length + 1;
  }
  return false;
}

}  // namespace builder
