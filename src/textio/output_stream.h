#ifndef STARTWRIGHT_TEXTIO_OUTPUT_STREAM_H_
#define STARTWRIGHT_TEXTIO_OUTPUT_STREAM_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "dosfs/dos_files.h"
#include "textio/stream_state.h"

namespace textio {

// A stream of text written under the DOS rules: every line break goes out as
// carriage return and line feed, nothing else is changed.
//
// The console hands every text to the host at once and drops output silently
// after a failed write: there is nobody to tell. A boot-disk file is
// different: a failed write, commit or close there ends the program with a
// report (exit status 255), after cutting the file back to the complete lines
// the device took, so that the disk never holds half a line and never less
// than the program claimed.
class OutputStream {
 public:
  static OutputStream StandardOutput(dosfs::DosFiles& files);
  // Creates or empties `path`. `console` receives the report of a failure.
  static OutputStream CreateBootDiskFile(dosfs::DosFiles& files, std::string path,
                                         OutputStream& console);

  OutputStream(OutputStream&& other) noexcept;
  OutputStream& operator=(OutputStream&&) = delete;
  OutputStream(const OutputStream&) = delete;
  ~OutputStream();

  bool failed() const { return state_.failed(); }

  void Write(std::string_view text);
  // Writes the text and a line break; the line then counts as handed over.
  void WriteLine(std::string_view text);
  // Hands every complete line written so far to the device.
  void Flush();
  // Flushes, commits a boot-disk file to its device, and releases the handle.
  void Close();

 private:
  enum class Kind { kConsole, kBootDiskFile };
  OutputStream(dosfs::DosFiles& files, dosfs::Handle handle, Kind kind, std::string path,
               OutputStream* console);
  void Append(std::string_view text);
  [[noreturn]] void FailBootDiskFile(std::uint64_t keep_length);

  dosfs::DosFiles* files_;
  dosfs::Handle handle_;
  Kind kind_;
  std::string path_;
  OutputStream* console_;
  StreamState state_;
  std::string pending_;
  std::uint64_t length_on_disk_ = 0;
};

}  // namespace textio

#endif  // STARTWRIGHT_TEXTIO_OUTPUT_STREAM_H_
