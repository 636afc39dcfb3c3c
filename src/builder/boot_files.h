#ifndef STARTWRIGHT_BUILDER_BOOT_FILES_H_
#define STARTWRIGHT_BUILDER_BOOT_FILES_H_

#include <string_view>

#include "builder/section_table.h"

namespace builder {

// One of the two boot-disk files, with the machine's file it is built from.
// The destination is in the root of drive A, where a run's temporary files
// stand beside it (replacement_record.h).
struct BootFile {
  std::string_view source;
  std::string_view destination;
  FileKind kind;
};

inline constexpr BootFile kStartupFile = {"c:\\autoexec.bat", "a:\\autoexec.bat",
                                          FileKind::kStartup};
inline constexpr BootFile kSystemFile = {"c:\\config.sys", "a:\\config.sys", FileKind::kSystem};

inline constexpr char kFloppyDrive = 'A';

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_BOOT_FILES_H_
