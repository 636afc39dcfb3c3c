/*
 * Builds the program's failure lines and ends the program. The public functions choose the wording
 * and the action and pass them to one shared Report, which writes the line, asks the platform to
 * explain, and then ends with status 255. ReportProblem does the same without the explanation.
 */
#include "textio/reports.h"

#include "dosfs/program_end.h"
#include "textio/output_stream.h"

namespace textio {

namespace {

[[noreturn]] void Report(dosfs::DosFiles& files, OutputStream& console, std::string_view text,
                         std::string_view path, dosfs::Action cause,
                         std::string_view cause_path) {
  // The line goes out in pieces, so no joined string needs memory when memory is what ran out. On
  // a console that has already failed the pieces are dropped, and the program still ends.
  console.Write("\n***");
  console.Write(text);
  console.Write(path);
  console.WriteLine("***");
  files.ExplainFailure(cause, cause_path);
  dosfs::ProgramEnd::End(kFailureStatus);
}

[[noreturn]] void Report(dosfs::DosFiles& files, OutputStream& console, dosfs::Action failed,
                         std::string_view text, std::string_view path) {
  // The path shown is also the path explained.
  Report(files, console, text, path, failed, path);
}

}  // namespace

void ReportOpenError(dosfs::DosFiles& files, OutputStream& console, std::string_view path) {
  Report(files, console, dosfs::Action::kOpen, "Error opening file: ", path);
}

void ReportReadError(dosfs::DosFiles& files, OutputStream& console, std::string_view path) {
  Report(files, console, dosfs::Action::kRead, "Error reading file: ", path);
}

void ReportWriteError(dosfs::DosFiles& files, OutputStream& console, std::string_view path) {
  Report(files, console, dosfs::Action::kWrite, "Error writing file: ", path);
}

void ReportOpenError(dosfs::DosFiles& files, OutputStream& console, std::string_view path,
                     dosfs::Action cause, std::string_view cause_path) {
  // The user reads `path`, while the platform explains the failure on `cause_path`.
  Report(files, console, "Error opening file: ", path, cause, cause_path);
}

void ReportWriteError(dosfs::DosFiles& files, OutputStream& console, std::string_view path,
                      dosfs::Action cause, std::string_view cause_path) {
  Report(files, console, "Error writing file: ", path, cause, cause_path);
}

void ReportMemoryError(dosfs::DosFiles& files, OutputStream& console, std::string_view path) {
  Report(files, console, dosfs::Action::kAllocate, "Not enough memory for file: ", path);
}

void ReportProblem(OutputStream& console, std::string_view text) {
  console.Write("\n***");
  console.Write(text);
  console.WriteLine("***");
  dosfs::ProgramEnd::End(kFailureStatus);
}

}  // namespace textio
