#ifndef STARTWRIGHT_TEXTIO_INPUT_STREAM_H_
#define STARTWRIGHT_TEXTIO_INPUT_STREAM_H_

#include <string>
#include <string_view>
#include <vector>

#include "dosfs/dos_files.h"
#include "textio/stream_state.h"

namespace textio {

// A stream of text read under the DOS rules: every carriage return is
// dropped wherever it stands, and a read error of the device reads as the
// end. In a file a Ctrl-Z is never part of the text (the usual end mark, or
// a stray one, is dropped and reading goes on); on the console a Ctrl-Z is
// the end of input.
class InputStream {
 public:
  enum class Kind { kFile, kConsole };
  static constexpr int kEnd = -1;

  // A stream on `handle`; kNoHandle gives a stream that is bad and failed.
  InputStream(dosfs::DosFiles& files, dosfs::Handle handle, Kind kind);
  static InputStream OpenForReading(dosfs::DosFiles& files, std::string_view path);
  static InputStream StandardInput(dosfs::DosFiles& files);

  InputStream(InputStream&& other) noexcept;
  InputStream& operator=(InputStream&&) = delete;
  InputStream(const InputStream&) = delete;
  ~InputStream();

  StreamState& state() { return state_; }
  const StreamState& state() const { return state_; }
  bool failed() const { return state_.failed(); }
  bool at_end() const { return state_.at_end(); }

  // The next byte of text without taking it, or kEnd. Adds no flag: the
  // readers decide what meeting the end means.
  int Peek() {
    if (!pushed_back_.empty()) return static_cast<unsigned char>(pushed_back_.back());
    if (next_ < filled_ && IsPlainByte(buffer_[next_])) {
      return static_cast<unsigned char>(buffer_[next_]);
    }
    return PeekSlow();
  }

  // Takes the next byte of text, or returns kEnd.
  int Get() {
    int c = Peek();
    if (c == kEnd) return kEnd;
    if (!pushed_back_.empty()) {
      pushed_back_.pop_back();
    } else {
      ++next_;
    }
    return c;
  }

  // Takes the text up to the next line feed and appends it to `line`; the
  // line feed is taken and not stored. Returns false when the text ended
  // first (what came before the end is still appended).
  bool TakeLine(std::string& line);

  // Puts a byte taken with Get back in front of the text.
  void PutBack(char c) { pushed_back_.push_back(c); }

  // Releases the handle; the flags stay. A failed close adds failed.
  void Close();

 private:
  static bool IsPlainByte(char c) { return c != '\r' && c != '\x1a'; }
  int PeekSlow();
  // Removes the carriage returns and Ctrl-Z bytes from text[from...].
  static void DropUnstoredBytes(std::string& text, std::size_t from);
  bool Refill();

  dosfs::DosFiles* files_;
  dosfs::Handle handle_;
  Kind kind_;
  StreamState state_;
  std::vector<char> buffer_;
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  bool source_ended_ = false;
  std::string pushed_back_;
};

}  // namespace textio

#endif  // STARTWRIGHT_TEXTIO_INPUT_STREAM_H_
