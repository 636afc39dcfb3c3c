#include "builder/word_list.h"

#include <vector>

#include "textio/input_stream.h"
#include "textio/reports.h"
#include "textio/text_reading.h"

namespace builder {

WordMatcher LoadWordList(dosfs::DosFiles& files, textio::OutputStream& console,
                         std::string_view name, std::string& buffer) {
  textio::InputStream list = textio::InputStream::OpenForReading(files, name);
  if (list.failed()) textio::ReportOpenError(files, console, name);
  std::vector<std::string> words;
  textio::ReadEntry(list, buffer, textio::EntryKind::kWord);
  while (!list.failed()) {
    words.push_back(buffer);
    textio::ReadEntry(list, buffer, textio::EntryKind::kWord);
  }
  list.Close();
  return WordMatcher(words);
}

}  // namespace builder
