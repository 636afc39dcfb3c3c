#ifndef STARTWRIGHT_TEXTIO_REPORTS_H_
#define STARTWRIGHT_TEXTIO_REPORTS_H_

#include <string_view>

#include "dosfs/dos_files.h"

namespace textio {

class OutputStream;

// The ways the program reports a failure. Each writes its line on the
// console, lets the platform explain it, and ends the program at once
// through its end, with exit status 255; the path is shown exactly as the
// program used it.
[[noreturn]] void ReportOpenError(dosfs::DosFiles& files, OutputStream& console,
                                  std::string_view path);
[[noreturn]] void ReportReadError(dosfs::DosFiles& files, OutputStream& console,
                                  std::string_view path);
[[noreturn]] void ReportWriteError(dosfs::DosFiles& files, OutputStream& console,
                                   std::string_view path);
[[noreturn]] void ReportMemoryError(dosfs::DosFiles& files, OutputStream& console,
                                    std::string_view path);
// As above, for a failure whose cause the platform explains as the failed
// `cause` on `cause_path`, another file than the one reported.
[[noreturn]] void ReportOpenError(dosfs::DosFiles& files, OutputStream& console,
                                  std::string_view path, dosfs::Action cause,
                                  std::string_view cause_path);
[[noreturn]] void ReportWriteError(dosfs::DosFiles& files, OutputStream& console,
                                   std::string_view path, dosfs::Action cause,
                                   std::string_view cause_path);
// A failure that is the user's to mend, with nothing for the platform to add.
[[noreturn]] void ReportProblem(OutputStream& console, std::string_view text);

inline constexpr int kFailureStatus = 255;

}  // namespace textio

#endif  // STARTWRIGHT_TEXTIO_REPORTS_H_
