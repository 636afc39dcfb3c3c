#ifndef STARTWRIGHT_TEXTIO_MEMORY_REPORT_H_
#define STARTWRIGHT_TEXTIO_MEMORY_REPORT_H_

#include <cstddef>
#include <string_view>

#include "dosfs/dos_files.h"

namespace textio {

class OutputStream;

// While one lives, an allocation that fails does not abort the program: it
// reports "***Not enough memory for file: PATH***" for the file in use and
// ends the program with exit status 255. A reserve of memory, set aside at
// the start and given back at the failure, leaves room for the report and
// for putting the floppy back.
class MemoryReport {
 public:
  MemoryReport(dosfs::DosFiles& files, OutputStream& console, std::size_t reserve);
  MemoryReport(const MemoryReport&) = delete;
  MemoryReport& operator=(const MemoryReport&) = delete;
  ~MemoryReport();

 private:
  static void OnAllocationFailure();

  dosfs::DosFiles& files_;
  OutputStream& console_;
  char* reserve_;
  bool reporting_ = false;
};

// Names the file whose text is held while memory grows, for the report; the
// file named before is named again when it goes.
class FileInUse {
 public:
  explicit FileInUse(std::string_view path) : previous_(current_) { current_ = path; }
  FileInUse(const FileInUse&) = delete;
  FileInUse& operator=(const FileInUse&) = delete;
  ~FileInUse() { current_ = previous_; }

  static std::string_view current() { return current_; }

 private:
  static inline std::string_view current_;
  std::string_view previous_;
};

}  // namespace textio

#endif  // STARTWRIGHT_TEXTIO_MEMORY_REPORT_H_
