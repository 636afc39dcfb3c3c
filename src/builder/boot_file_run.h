#ifndef STARTWRIGHT_BUILDER_BOOT_FILE_RUN_H_
#define STARTWRIGHT_BUILDER_BOOT_FILE_RUN_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "builder/section_table.h"
#include "textio/output_stream.h"

namespace builder {

// The working storage the dialogue lends to both runs; what a run leaves in
// it means nothing to the next.
struct TextBuffers {
  std::string line;
  std::string entry;
  std::string removal;
};

// Builds one boot-disk file: the chosen section of the section file, then the
// kept lines of the machine's own file. Creates or empties the destination
// even when the source is missing. Any file that cannot be opened ends the
// program with its report. Returns true when the source holds a
// multiple-configuration menu.
bool BuildBootFile(dosfs::DosFiles& files, textio::OutputStream& console,
                   std::string_view source_path, std::string_view destination_path,
                   TextBuffers& buffers, FileKind kind, char windows95_answer,
                   std::int16_t menu_choice, std::string removal_list_name);

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_BOOT_FILE_RUN_H_
