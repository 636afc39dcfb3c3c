#include "builder/line_filter.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "builder/data_files.h"
#include "textio/text_helpers.h"
#include "textio/text_reading.h"

namespace builder {

namespace {

// The lists source lines are tested against (`removals` is nullptr while
// no line has needed it), and whether some line held "MENUITEM".
struct LineTest {
  WordList* inclusions = nullptr;
  WordList* removals = nullptr;
  bool menu_found = false;
};

// Writes the line that starts at `start` of `source` again, a piece at a
// time: it was too long to be held whole.
void WriteAgain(textio::InputStream& source, std::uint32_t start, std::string& piece,
                textio::OutputStream& destination) {
  source.GoBackTo(start);
  for (bool ended = false; !ended;) {
    ended = textio::ReadMoreOfLine(source, piece, 0, source.sizes().line_piece);
    destination.Write(piece);
  }
  destination.WriteLine({});
}

// Tests a line that ReadLineView left unfinished in `piece`, a piece at a
// time, and writes it where it is kept. Each piece after the first starts
// with the last bytes of the one before, one fewer than the longest word
// looked for, so that every word in the line lies whole in some piece.
void FilterLongLine(LineTest& test, textio::InputStream& source, std::string& piece,
                    std::uint32_t start, textio::OutputStream& destination) {
  const bool tested = !test.inclusions->empty();
  std::size_t longest = std::max(kMenuItemWord.size(), test.inclusions->longest_word());
  if (tested) longest = std::max(longest, test.removals->longest_word());
  const std::size_t keep = longest - 1;
  const std::size_t limit = std::max(source.sizes().line_piece, keep + 1);
  bool included = false;
  bool removed = false;
  for (bool ended = false;; ended = textio::ReadMoreOfLine(source, piece, keep, limit)) {
    if (!test.menu_found) test.menu_found = textio::Contains(piece, kMenuItemWord);
    if (tested && !removed) {
      included = included || test.inclusions->FoundIn(piece);
      removed = test.removals->FoundIn(piece);
    }
    if (ended) break;
  }
  if (included && !removed) WriteAgain(source, start, piece, destination);
}

}  // namespace

bool FilterSourceLines(WordListShelf& lists, textio::InputStream& source,
                       textio::OutputStream& destination, std::string_view removal_list_name) {
  LineTest test;
  std::string spare;
  std::string_view line;
  source.UpperCaseText();
  // Most files hold no "MENUITEM": the stream looks for it a buffer at a
  // time, and a line is searched only where its buffer holds one.
  source.WatchFor(kMenuItemWord);
  for (;;) {
    const std::uint32_t start = source.position();
    const bool whole = textio::ReadLineView(source, spare, line, source.sizes().line_piece);
    if (source.failed()) break;
    if (!test.inclusions) test.inclusions = &lists.Take(ListRole::kInclusion, kInclusionList);
    if (!test.inclusions->empty() && !test.removals) {
      test.removals = &lists.Take(ListRole::kRemoval, removal_list_name);
    }
    if (!whole) {
      FilterLongLine(test, source, spare, start, destination);
      continue;
    }
    if (!test.inclusions->empty() && test.inclusions->FoundIn(line) &&
        !test.removals->FoundIn(line)) {
      destination.WriteLine(line);
    }
    if (!test.menu_found && source.may_hold_watched() && textio::Contains(line, kMenuItemWord)) {
      test.menu_found = true;
      source.WatchFor({});
    }
  }
  return test.menu_found;
}

}  // namespace builder
