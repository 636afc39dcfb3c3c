#ifndef STARTWRIGHT_TEXTIO_OUTPUT_STREAM_H_
#define STARTWRIGHT_TEXTIO_OUTPUT_STREAM_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "dosfs/dos_files.h"
#include "textio/checksum.h"
#include "textio/stream_state.h"

namespace textio {

// A stream of text written under the DOS rules: every line break goes out as
// carriage return and line feed, nothing else is changed.
//
// The console hands every text to the host at once and drops output silently
// after a failed write: there is nobody to tell. A boot-disk file is
// different: it is written into a new temporary file beside it, and a failed
// write, commit or close there ends the program with a report (exit status
// 255), which leaves the floppy as it was.
class OutputStream {
 public:
  static OutputStream StandardOutput(dosfs::DosFiles& files);
  // Opens the replacement of the boot-disk file `path`, written into
  // `temporary`; a refused open gives a stream that is bad and failed.
  // `console` receives the report of a failure, which names `path`.
  static OutputStream CreateBootDiskFile(dosfs::DosFiles& files, OutputStream& console,
                                         std::string_view path, std::string_view temporary);

  OutputStream(OutputStream&& other) noexcept;
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;
  ~OutputStream();

  bool failed() const { return state_.failed(); }
  // What failed, where the stream has failed, with the platform's reason.
  dosfs::Failure failure() const { return {failed_at_, path_, failed_for_}; }
  // What the device has taken so far, so that a file can be read back and
  // compared with it.
  std::uint64_t written() const { return written_; }
  std::uint32_t checksum() const { return checksum_.value(); }

  // Writes the text. The console hands it over at once unless gathering; a
  // boot-disk file once a write block is full.
  void Write(std::string_view text);
  // Writes the text and a line break.
  void WriteLine(std::string_view text);
  // Hands everything written so far to the device.
  void Flush();
  // While gathering, the console keeps what it is given until the gathering
  // ends, and then hands it over in one piece: the same bytes in fewer
  // writes.
  void StartGathering() { gathering_ = true; }
  void EndGathering() {
    gathering_ = false;
    Flush();
  }
  // Flushes, commits a boot-disk file to its device, and releases the handle.
  void Close();
  // Releases the handle of a boot-disk file that is given up, without
  // writing what is pending, committing or reporting anything.
  void Discard();

 private:
  OutputStream(dosfs::DosFiles& files, dosfs::Handle handle, std::string_view path,
               OutputStream* console);
  bool is_console() const { return console_ == nullptr; }
  // Appends the text, each line feed as CR LF, and a CR LF after it when
  // `line_break` is set.
  void Append(std::string_view text, bool line_break = false);
  [[noreturn]] void FailBootDiskFile();

  dosfs::DosFiles* files_;
  dosfs::Handle handle_;
  std::string path_;
  OutputStream* console_;  // where a boot-disk file's failure is reported; nullptr on the console
  StreamState state_;
  dosfs::Action failed_at_ = dosfs::Action::kTold;
  dosfs::Reason failed_for_;
  std::string pending_;
  std::uint64_t written_ = 0;
  StreamSum checksum_;
  bool gathering_ = false;
};


}  // namespace textio

#endif  // STARTWRIGHT_TEXTIO_OUTPUT_STREAM_H_
