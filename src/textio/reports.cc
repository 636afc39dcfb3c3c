#include "textio/reports.h"

#include <cstdlib>

#include "textio/output_stream.h"

namespace textio {

namespace {

[[noreturn]] void End(dosfs::DosFiles& files) {
  files.Terminate(kFailureStatus);
  std::abort();  // Terminate does not come back; this keeps the promise if it ever did
}

[[noreturn]] void Report(dosfs::DosFiles& files, OutputStream& console, dosfs::Failure what,
                         std::string_view text, std::string_view path) {
  console.Write("\n***");
  console.Write(text);
  console.Write(path);
  console.WriteLine("***");
  files.ExplainFailure(what, path);
  End(files);
}

}  // namespace

void ReportOpenError(dosfs::DosFiles& files, OutputStream& console, std::string_view path) {
  Report(files, console, dosfs::Failure::kOpen, "Error opening file: ", path);
}

void ReportReadError(dosfs::DosFiles& files, OutputStream& console, std::string_view path) {
  Report(files, console, dosfs::Failure::kRead, "Error reading file: ", path);
}

void ReportWriteError(dosfs::DosFiles& files, OutputStream& console, std::string_view path) {
  Report(files, console, dosfs::Failure::kWrite, "Error writing file: ", path);
}

void ReportMemoryError(dosfs::DosFiles& files, OutputStream& console, std::string_view path) {
  Report(files, console, dosfs::Failure::kMemory, "Not enough memory for file: ", path);
}

void ReportProblem(dosfs::DosFiles& files, OutputStream& console, std::string_view text) {
  console.Write("\n***");
  console.Write(text);
  console.WriteLine("***");
  End(files);
}

}  // namespace textio
