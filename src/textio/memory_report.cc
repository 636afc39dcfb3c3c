#include "textio/memory_report.h"

#include <new>

#include "dosfs/program_end.h"
#include "textio/reports.h"

namespace textio {

namespace {

MemoryReport* g_active = nullptr;

}  // namespace

MemoryReport::MemoryReport(dosfs::DosFiles& files, OutputStream& console, std::size_t reserve)
    : files_(files), console_(console), reserve_(new (std::nothrow) char[reserve]) {
  g_active = this;
  std::set_new_handler(OnAllocationFailure);
}

MemoryReport::~MemoryReport() {
  std::set_new_handler(nullptr);
  g_active = nullptr;
  delete[] reserve_;
}

void MemoryReport::OnAllocationFailure() {
  MemoryReport& active = *g_active;
  delete[] active.reserve_;
  active.reserve_ = nullptr;
  // A second failure while the first is reported ends the program without
  // a second report.
  if (active.reporting_) dosfs::ProgramEnd::End(kFailureStatus);
  active.reporting_ = true;
  ReportMemoryError(active.files_, active.console_, FileInUse::current());
}

}  // namespace textio
