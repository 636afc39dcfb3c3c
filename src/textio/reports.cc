#include "textio/reports.h"

#include <cstdlib>
#include <string>

#include "textio/output_stream.h"

namespace textio {

namespace {

[[noreturn]] void Report(dosfs::DosFiles& files, OutputStream& console, std::string_view what,
                         std::string_view path) {
  std::string text = "\n***";
  text += what;
  text += path;
  text += "***";
  console.WriteLine(text);
  files.Terminate(kFailureStatus);
  std::abort();  // Terminate does not come back; this keeps the promise if it ever did
}

}  // namespace

void ReportOpenError(dosfs::DosFiles& files, OutputStream& console, std::string_view path) {
  Report(files, console, "Error opening file: ", path);
}

void ReportWriteError(dosfs::DosFiles& files, OutputStream& console, std::string_view path) {
  Report(files, console, "Error writing file: ", path);
}

}  // namespace textio
