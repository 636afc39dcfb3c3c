#ifndef STARTWRIGHT_MSDOS_RUNTIME_USAGE_REPORT_H_
#define STARTWRIGHT_MSDOS_RUNTIME_USAGE_REPORT_H_

namespace msdos::runtime {

// For the measuring build only (STARTWRIGHT_DOS_USAGE_REPORT): fills the
// stack's free part with a pattern at the start, and at the end appends
// one line to standard output with the most heap and stack ever used.
void MarkStack();
void ReportUsage();

}  // namespace msdos::runtime

#endif  // STARTWRIGHT_MSDOS_RUNTIME_USAGE_REPORT_H_
