#ifndef STARTWRIGHT_TEXTIO_REPORTS_H_
#define STARTWRIGHT_TEXTIO_REPORTS_H_

#include <string_view>

#include "dosfs/dos_files.h"

namespace textio {

class OutputStream;

// The ways the program reports a failure. Each writes its line on the
// console, has the platform explain `cause` (what failed, on which file, and
// the platform's reason, which may be another file than the one reported),
// and ends the program at once through its end, with exit status 255; the
// path is shown exactly as the program used it.
[[noreturn]] void ReportOpenError(dosfs::DosFiles& files, OutputStream& console,
                                  std::string_view path, const dosfs::Failure& cause);
[[noreturn]] void ReportReadError(dosfs::DosFiles& files, OutputStream& console,
                                  std::string_view path, const dosfs::Failure& cause);
[[noreturn]] void ReportWriteError(dosfs::DosFiles& files, OutputStream& console,
                                   std::string_view path, const dosfs::Failure& cause);
[[noreturn]] void ReportMemoryError(dosfs::DosFiles& files, OutputStream& console,
                                    std::string_view path);
// A failure that is the user's to mend, with nothing for the platform to add.
[[noreturn]] void ReportProblem(OutputStream& console, std::string_view text);

inline constexpr int kFailureStatus = 255;

}  // namespace textio

#endif  // STARTWRIGHT_TEXTIO_REPORTS_H_
