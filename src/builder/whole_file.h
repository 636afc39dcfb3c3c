#ifndef STARTWRIGHT_BUILDER_WHOLE_FILE_H_
#define STARTWRIGHT_BUILDER_WHOLE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "builder/file_sum.h"
#include "dosfs/dos_files.h"

namespace builder {

enum class WholeFile {
  kRead,
  kMissing,     // it cannot be opened
  kUnreadable,  // a read failed
  kTooLong,     // it holds more than the caller takes
};

// Reads the whole file at `path`, of at most `limit` bytes, into `bytes`.
WholeFile ReadWholeFile(dosfs::DosFiles& files, std::string_view path, std::size_t limit,
                        std::string& bytes);

// Reads the whole file at `path` and sums it up.
WholeFile SumUpFile(dosfs::DosFiles& files, std::string_view path, FileSum& sum);

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_WHOLE_FILE_H_
