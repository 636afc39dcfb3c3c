#include "builder/line_filter.h"

#include <string>

#include "builder/data_files.h"
#include "textio/text_helpers.h"
#include "textio/text_reading.h"

namespace builder {

bool FilterSourceLines(WordListShelf& lists, textio::InputStream& source,
                       textio::OutputStream& destination, std::string_view removal_list_name) {
  bool menu_found = false;
  WordList* inclusions = nullptr;
  WordList* removals = nullptr;
  std::string spare;
  std::string_view line;
  source.UpperCaseText();
  // Most files hold no "MENUITEM": the stream looks for it a buffer at a
  // time, and a line is searched only where its buffer holds one.
  source.WatchFor(kMenuItemWord);
  textio::ReadLineView(source, spare, line);
  while (!source.failed()) {
    if (!inclusions) inclusions = &lists.Take(ListRole::kInclusion, kInclusionList);
    if (!inclusions->empty()) {
      if (!removals) removals = &lists.Take(ListRole::kRemoval, removal_list_name);
      if (inclusions->FoundIn(line) && !removals->FoundIn(line)) destination.WriteLine(line);
    }
    if (!menu_found && source.may_hold_watched() && textio::Contains(line, kMenuItemWord)) {
      menu_found = true;
      source.WatchFor({});
    }
    textio::ReadLineView(source, spare, line);
  }
  return menu_found;
}

}  // namespace builder
