#include "builder/line_filter.h"

#include <optional>
#include <string>

#include "builder/data_files.h"
#include "builder/word_list.h"
#include "textio/text_helpers.h"
#include "textio/text_reading.h"

namespace builder {

bool FilterSourceLines(dosfs::DosFiles& files, textio::OutputStream& console,
                       textio::InputStream& source, textio::OutputStream& destination,
                       std::string_view removal_list_name) {
  bool menu_found = false;
  std::optional<WordList> inclusions;
  std::optional<WordList> removals;
  std::string line;
  textio::ReadLine(source, line);
  while (!source.failed()) {
    textio::ToUpper(line);
    if (textio::Contains(line, kMenuItemWord)) menu_found = true;
    if (!inclusions) inclusions.emplace(files, console, kInclusionList);
    if (!inclusions->empty()) {
      if (!removals) removals.emplace(files, console, removal_list_name);
      if (inclusions->FoundIn(line) && !removals->FoundIn(line)) destination.WriteLine(line);
    }
    textio::ReadLine(source, line);
  }
  return menu_found;
}

}  // namespace builder
