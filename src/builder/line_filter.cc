#include "builder/line_filter.h"

#include <optional>

#include "builder/word_list.h"
#include "textio/text_helpers.h"
#include "textio/text_reading.h"

namespace builder {

bool FilterSourceLines(dosfs::DosFiles& files, textio::OutputStream& console,
                       textio::InputStream& source, textio::OutputStream& destination,
                       std::string& line_buffer, std::string& entry_buffer,
                       std::string& removal_buffer, std::string_view removal_list_name) {
  bool menu_found = false;
  std::optional<WordMatcher> inclusions;
  std::optional<WordMatcher> removals;
  textio::ReadLine(source, line_buffer);
  while (!source.failed()) {
    textio::ToUpper(line_buffer);
    if (textio::Contains(line_buffer, kMenuItemWord)) menu_found = true;
    if (!inclusions) {
      // The lines written so far must be on the disk before a missing list
      // ends the program. Nothing is written between the two lists' loads,
      // so one flush serves both.
      destination.Flush();
      inclusions = LoadWordList(files, console, kInclusionList, entry_buffer);
    }
    if (!inclusions->empty()) {
      if (!removals) removals = LoadWordList(files, console, removal_list_name, removal_buffer);
      if (inclusions->FoundIn(line_buffer) && !removals->FoundIn(line_buffer)) {
        destination.WriteLine(line_buffer);
      }
    }
    textio::ReadLine(source, line_buffer);
  }
  return menu_found;
}

}  // namespace builder
