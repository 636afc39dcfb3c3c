#ifndef STARTWRIGHT_TEXTIO_INPUT_STREAM_H_
#define STARTWRIGHT_TEXTIO_INPUT_STREAM_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dosfs/dos_files.h"
#include "textio/stream_state.h"

namespace textio {

class OutputStream;

// How a line that was taken ended.
enum class LineEnd {
  kLineFeed,  // at its line feed, which was taken
  kTextEnd,   // at the end of the text
  kLimit,     // at the limit asked for, with more of the line to come
};

// A stream of text read under the DOS rules: every carriage return is
// dropped wherever it stands. In a file a Ctrl-Z is never part of the text
// (the usual end mark, or a stray one, is dropped and reading goes on), and a
// read error of the device ends the program with its report; on the console
// a Ctrl-Z is the end of input, and so is a read error.
class InputStream {
 public:
  static constexpr int kEnd = -1;

  // Opens the file `path`; a refused open gives a stream that is bad and
  // failed. `console` receives the report of a read error.
  static InputStream OpenForReading(dosfs::DosFiles& files, OutputStream& console,
                                    std::string_view path);
  // The same, but a refused open ends the program with its report.
  static InputStream OpenOrReport(dosfs::DosFiles& files, OutputStream& console,
                                  std::string_view path);
  static InputStream StandardInput(dosfs::DosFiles& files);

  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;
  ~InputStream();

  StreamState& state() { return state_; }
  const StreamState& state() const { return state_; }
  bool failed() const { return state_.failed(); }
  bool at_end() const { return state_.at_end(); }
  // The path as the program used it; empty for the console.
  std::string_view path() const { return path_; }
  // What failed, where the stream has failed: its open, or a read, move or
  // close, with the platform's reason.
  dosfs::Failure failure() const { return {failed_at_, path_, failed_for_}; }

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
  // line feed is taken and not stored. What came before the end of the text
  // is appended too. Stops early, with kLimit, once `line` holds `limit`
  // bytes and the next byte is not its line feed.
  LineEnd TakeLine(std::string& line, std::size_t limit = dosfs::kAnySize);

  // Takes the next line as TakeLine does. Where it lies whole in the buffer
  // with no byte to drop but the carriage return in front of its line feed,
  // `line` is a view of the buffer, valid until the next read from the
  // stream, whatever `limit`; otherwise the line is gathered in `spare`
  // (cleared first) up to `limit` bytes and `line` is a view of that.
  LineEnd TakeLineView(std::string& spare, std::string_view& line,
                       std::size_t limit = dosfs::kAnySize);

  // Takes the text up to and with the next line feed, and stores none of it.
  void SkipLine();

  // Where in the file the next byte of text lies: the count of bytes read
  // from it before that byte, those dropped included. Not for a stream that
  // holds a byte put back.
  std::uint32_t position() const { return static_cast<std::uint32_t>(read_before_ + next_); }
  // Reads on from `position` of the file, as given by position(); a move
  // the device refuses ends the program with the read error's report.
  void GoBackTo(std::uint32_t position);
  const dosfs::Sizes& sizes() const { return files_->platform().sizes; }

  // False when the text that the last TakeLine appended is known to hold
  // no NUL, so that a reader who cuts lines there need not look.
  bool may_hold_nul() const { return may_hold_nul_; }

  // From now on the stream looks for `word` (which must outlive it, or
  // until it is given another; the empty word stops it) a buffer at a time,
  // so that a reader who wants to know which lines hold it need look only
  // where may_hold_watched() says so.
  void WatchFor(std::string_view word) {
    watched_ = word;
    watched_at_ = kNotSearched;
  }
  // False when the line that the last TakeLineView gave is known not to
  // hold the watched word.
  bool may_hold_watched() const { return may_hold_watched_; }

  // From now on the text comes upper-cased ("a" to "z" become "A" to "Z"):
  // a whole buffer at a time, which costs less than a line at a time.
  void UpperCaseText();

  // What the buffer holds that is yet to be taken, as it stands: carriage
  // returns and Ctrl-Z bytes not dropped yet. Empty where a byte was put
  // back. For readers that take a run of plain bytes at once (Skip).
  std::string_view Buffered() const {
    if (!pushed_back_.empty()) return {};
    return {buffer_.get() + next_, filled_ - next_};
  }
  // Takes `count` bytes of Buffered(), none of them dropped ones.
  void Skip(std::size_t count) { next_ += count; }

  // Puts a byte taken with Get back in front of the text.
  void PutBack(char c) { pushed_back_.push_back(c); }

  // The stamp of the open file (see DosFiles::StampOf); false for the
  // console, a stream whose open was refused, or where the platform cannot tell.
  bool StampOf(dosfs::FileStamp& stamp) const {
    return handle_ != dosfs::kNoHandle && !is_console() && files_->StampOf(handle_, stamp);
  }

  // Releases the handle; the flags stay. A failed close adds failed.
  void Close();

 private:
  InputStream(dosfs::DosFiles& files, dosfs::Handle handle, std::string_view path,
              OutputStream* console);
  static bool IsPlainByte(char c) { return c != '\r' && c != '\x1a'; }
  // Marks the stream failed at `action`, with the reason of the call just
  // refused.
  void Fail(dosfs::Action action);
  [[noreturn]] void ReportFailedRead();
  int PeekSlow();
  // Appends the buffer's text from `begin` to `stop`, less a carriage
  // return in front of `stop`, when it holds no other byte that is dropped;
  // returns whether it did.
  bool AppendPlain(std::string& line, const char* begin, const char* stop);
  // The end of the text from `begin` to `stop`, less a carriage return in
  // front of `stop`, when it holds no other byte that is dropped; nullptr
  // when it does.
  const char* PlainEnd(const char* begin, const char* stop);
  // Where the buffer's next `byte` at or after `from` is, or filled_, kept
  // in `kept` for the next lines.
  std::size_t NextInBuffer(char byte, std::size_t& kept, std::size_t from);
  // Whether the watched word lies in the buffer from `from` to `to`.
  bool WatchedWithin(std::size_t from, std::size_t to);
  // Removes the carriage returns and Ctrl-Z bytes from text[from...].
  static void DropUnstoredBytes(std::string& text, std::size_t from);
  bool Refill();

  bool is_console() const { return console_ == nullptr; }

  dosfs::DosFiles* files_;
  dosfs::Handle handle_;
  std::string path_;
  OutputStream* console_;  // where a file's read error is reported; nullptr on the console
  StreamState state_;
  dosfs::Action failed_at_ = dosfs::Action::kTold;
  dosfs::Reason failed_for_;
  static constexpr std::size_t kFirstBuffer = 4096;
  // Left uninitialised: only what the device delivers is ever looked at.
  std::unique_ptr<char[]> buffer_;
  std::size_t buffer_size_ = 0;
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  std::uint32_t read_before_ = 0;  // the file's bytes before the buffer's first
  // Where the buffer's next Ctrl-Z and NUL are (filled_ for none), as last
  // looked for; before the place asked about, or kNotSearched, they are
  // looked for again.
  static constexpr std::size_t kNotSearched = static_cast<std::size_t>(-1);
  std::size_t ctrl_z_ = kNotSearched;
  std::size_t nul_ = kNotSearched;
  bool may_hold_nul_ = true;
  // The watched word, and where the buffer's next one starts, as for the
  // Ctrl-Z and NUL above.
  std::string_view watched_;
  std::size_t watched_at_ = kNotSearched;
  bool may_hold_watched_ = true;
  bool upper_case_ = false;
  bool source_ended_ = false;
  std::string pushed_back_;
};

}  // namespace textio

#endif  // STARTWRIGHT_TEXTIO_INPUT_STREAM_H_
