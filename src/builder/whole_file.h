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
// Where the open or a read is refused, `why` (if given) gets the reason.
WholeFile ReadWholeFile(dosfs::DosFiles& files, std::string_view path, std::size_t limit,
                        std::string& bytes, dosfs::Reason* why = nullptr);

// Reads the whole file at `path` and sums it up, as ReadWholeFile reads.
WholeFile SumUpFile(dosfs::DosFiles& files, std::string_view path, FileSum& sum,
                    dosfs::Reason* why = nullptr);

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_WHOLE_FILE_H_
