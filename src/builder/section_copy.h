#ifndef STARTWRIGHT_BUILDER_SECTION_COPY_H_
#define STARTWRIGHT_BUILDER_SECTION_COPY_H_

#include <string_view>

#include "textio/output_stream.h"

namespace builder {

inline constexpr std::string_view kEndMarker = "*BREAK*";

// Copies the body of a section of the section file to `destination`: the
// lines after the first line that contains `section_name`, less comment
// lines, up to the first other line with the end marker or the end of the
// file. Lines are copied unchanged. A missing section copies nothing; a
// section file that cannot be opened or read ends the program with its
// report.
void CopySection(dosfs::DosFiles& files, textio::OutputStream& console,
                 std::string_view section_name, textio::OutputStream& destination);

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_SECTION_COPY_H_
