#include "builder/word_list.h"

#include <limits>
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
  // Where the platform may hold the list as plain words, they are counted
  // on the way, so that a second reading can place them.
  if (matcher_limit != std::numeric_limits<std::size_t>::max()) plain_words_.emplace();
  std::vector<std::string> words;
  std::size_t bytes = 0;
  bool for_matcher = true;
  ScanWords([&](const std::string& word) {
    empty_ = false;
    bytes += word.size();
    if (for_matcher && (bytes > matcher_limit || (limit != 0 && bytes > limit))) {
      for_matcher = false;
      std::vector<std::string>().swap(words);
    }
    if (for_matcher) words.push_back(word);
    if (plain_words_) plain_words_->Count(word);
    return false;
  });
  if (for_matcher) {
    plain_words_.reset();
    matcher_.emplace(words, files.sizes().matcher_table_cells);
  } else if (plain_words_ && (limit == 0 || bytes <= limit)) {
    ScanWords([&](const std::string& word) {
      plain_words_->Add(word);
      return false;
    });
  } else {
    plain_words_.reset();  // read again for every test
  }
}

bool WordList::FoundIn(std::string_view text) {
  if (matcher_) return matcher_->FoundIn(text);
  if (plain_words_) return plain_words_->FoundIn(text);
  return ScanWords([text](const std::string& word) { return textio::Contains(text, word); });
}

}  // namespace builder
