/*
 * Turns a failure into a console line between asterisks and ends the program with kFailureStatus.
 * The file reports share Report, which also has the platform explain the cause.
 */
#include "textio/reports.h"

#include "dosfs/program_end.h"
#include "textio/output_stream.h"

namespace textio {

namespace {

[[noreturn]] void Report(dosfs::DosFiles& files, OutputStream& console, std::string_view text,
                         std::string_view path, const dosfs::Failure& cause) {
  // A failed console drops these texts without calling back here, so the program still reaches its
  // end.
  console.Write("\n***");
  console.Write(text);
  console.Write(path);
  console.WriteLine("***");
  // Must come before End, which does not return.
  files.platform().explainer->Explain(cause);
  dosfs::ProgramEnd::End(kFailureStatus);
}

}  // namespace

void ReportOpenError(dosfs::DosFiles& files, OutputStream& console, std::string_view path,
                     const dosfs::Failure& cause) {
  Report(files, console, "Error opening file: ", path, cause);
}

void ReportReadError(dosfs::DosFiles& files, OutputStream& console, std::string_view path,
                     const dosfs::Failure& cause) {
  Report(files, console, "Error reading file: ", path, cause);
}

void ReportWriteError(dosfs::DosFiles& files, OutputStream& console, std::string_view path,
                      const dosfs::Failure& cause) {
  Report(files, console, "Error writing file: ", path, cause);
}

void ReportMemoryError(dosfs::DosFiles& files, OutputStream& console, std::string_view path) {
  // Callers have no Failure to pass, so the cause is built here, with an empty reason.
  Report(files, console, "Not enough memory for file: ", path,
         {dosfs::Action::kAllocate, path, {}});
}

// Does not use Report, having no DosFiles through which to reach the explainer.
void ReportProblem(OutputStream& console, std::string_view text) {
  console.Write("\n***");
  console.Write(text);
  console.WriteLine("***");
  dosfs::ProgramEnd::End(kFailureStatus);
}

}  // namespace textio
