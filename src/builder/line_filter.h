#ifndef STARTWRIGHT_BUILDER_LINE_FILTER_H_
#define STARTWRIGHT_BUILDER_LINE_FILTER_H_

#include <string>
#include <string_view>

#include "textio/input_stream.h"
#include "textio/output_stream.h"

namespace builder {

inline constexpr std::string_view kInclusionList = "include.lst";
inline constexpr std::string_view kMenuItemWord = "MENUITEM";

// Writes, in upper case, every source line that contains a word of the
// inclusion list and no word of the removal list. Each list is read at most
// once, when the first source line needs it: the inclusion list at the first
// source line, the removal list at the first line tested against an
// inclusion word. Returns true when some upper-cased source line holds
// "MENUITEM", written or not.
bool FilterSourceLines(dosfs::DosFiles& files, textio::OutputStream& console,
                       textio::InputStream& source, textio::OutputStream& destination,
                       std::string& line_buffer, std::string& entry_buffer,
                       std::string& removal_buffer, std::string_view removal_list_name);

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_LINE_FILTER_H_
