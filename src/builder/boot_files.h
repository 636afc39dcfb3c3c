#ifndef STARTWRIGHT_BUILDER_BOOT_FILES_H_
#define STARTWRIGHT_BUILDER_BOOT_FILES_H_

#include <string_view>

#include "builder/section_table.h"

namespace builder {

// One of the two boot-disk files, with the machine's file it is built from.
// A run writes it into `fresh`; while it is put in place, the old file on
// the floppy is kept as `kept`. Both temporary names are the program's own,
// valid 8.3 names, so that an invocation cut short can be tidied by the next.
struct BootFile {
  std::string_view source;
  std::string_view destination;
  std::string_view fresh;
  std::string_view kept;
  FileKind kind;
};

inline constexpr BootFile kStartupFile = {"c:\\autoexec.bat", "a:\\autoexec.bat",
                                          "a:\\startwr1.new", "a:\\startwr1.old",
                                          FileKind::kStartup};
inline constexpr BootFile kSystemFile = {"c:\\config.sys", "a:\\config.sys", "a:\\startwr2.new",
                                         "a:\\startwr2.old", FileKind::kSystem};

inline constexpr char kFloppyDrive = 'A';

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_BOOT_FILES_H_
