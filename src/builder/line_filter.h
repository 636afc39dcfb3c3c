#ifndef STARTWRIGHT_BUILDER_LINE_FILTER_H_
#define STARTWRIGHT_BUILDER_LINE_FILTER_H_

#include <string_view>

#include "builder/word_list_shelf.h"
#include "textio/input_stream.h"
#include "textio/output_stream.h"

namespace builder {

inline constexpr std::string_view kMenuItemWord = "MENUITEM";

// Writes, in upper case, every source line that contains a word of the
// inclusion list and no word of the removal list. The inclusion list is
// first needed at the first source line, the removal list at the first line
// tested against an inclusion word; each is opened then (and read, unless
// `lists` holds it unchanged), and a list that cannot be opened or read ends
// the program with its report. Returns true
// when some upper-cased source line holds "MENUITEM", written or not.
bool FilterSourceLines(WordListShelf& lists, textio::InputStream& source,
                       textio::OutputStream& destination, std::string_view removal_list_name);

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_LINE_FILTER_H_
