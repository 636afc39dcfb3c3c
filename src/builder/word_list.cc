#include "builder/word_list.h"

#include <vector>

#include "textio/input_stream.h"
#include "textio/memory_report.h"
#include "textio/text_helpers.h"
#include "textio/text_reading.h"

namespace builder {

WordList::WordList(dosfs::DosFiles& files, textio::OutputStream& console, std::string_view name)
    : files_(files), console_(console), name_(name) {
  textio::FileInUse in_use(name);
  const std::size_t limit = files.sizes().word_list_bytes;
  textio::InputStream list = textio::InputStream::OpenOrReport(files, console, name);
  std::vector<std::string> words;
  std::size_t bytes = 0;
  bool fits = true;
  std::string word;
  for (textio::ReadEntry(list, word, textio::EntryKind::kWord); !list.failed();
       textio::ReadEntry(list, word, textio::EntryKind::kWord)) {
    empty_ = false;
    bytes += word.size();
    if (fits && limit != 0 && bytes > limit) {
      fits = false;
      std::vector<std::string>().swap(words);
    }
    if (fits) words.push_back(word);
  }
  list.Close();
  if (fits) matcher_.emplace(words, files.sizes().matcher_table_cells);
}

bool WordList::FoundIn(std::string_view text) {
  if (matcher_) return matcher_->FoundIn(text);
  textio::InputStream list = textio::InputStream::OpenOrReport(files_, console_, name_);
  std::string word;
  for (textio::ReadEntry(list, word, textio::EntryKind::kWord); !list.failed();
       textio::ReadEntry(list, word, textio::EntryKind::kWord)) {
    if (textio::Contains(text, word)) return true;
  }
  return false;
}

}  // namespace builder
