#include "textio/input_stream.h"

#include <algorithm>
#include <cstring>

#include "textio/byte_vectors.h"
#include "textio/memory_report.h"
#include "textio/reports.h"
#include "textio/text_helpers.h"

namespace textio {

InputStream::InputStream(dosfs::DosFiles& files, dosfs::Handle handle, std::string_view path,
                         OutputStream* console)
    : files_(&files), handle_(handle), path_(path), console_(console) {
  if (handle_ == dosfs::kNoHandle) {
    failed_at_ = dosfs::Action::kOpen;
    failed_for_ = files.TakeReason();
    state_.Add(kBad | kFailed);
    source_ended_ = true;
  } else {
    FileInUse in_use(path_);
    // Most files the program reads are a few hundred bytes: a first buffer
    // of 4 KB, grown to the platform's size once a read fills it, saves
    // taking fresh memory (a page fault for every 4 KB) for every file.
    buffer_size_ = std::min(files.platform().sizes.read_buffer, kFirstBuffer);
    buffer_.reset(new char[buffer_size_]);
  }
}

InputStream InputStream::OpenForReading(dosfs::DosFiles& files, OutputStream& console,
                                        std::string_view path) {
  return InputStream(files, files.OpenExisting(path), path, &console);
}

InputStream InputStream::OpenOrReport(dosfs::DosFiles& files, OutputStream& console,
                                      std::string_view path) {
  dosfs::Handle handle = files.OpenExisting(path);
  if (handle == dosfs::kNoHandle) {
    ReportOpenError(files, console, path, files.TakeFailure(dosfs::Action::kOpen, path));
  }
  return InputStream(files, handle, path, &console);
}

InputStream InputStream::StandardInput(dosfs::DosFiles& files) {
  return InputStream(files, dosfs::kStandardInput, "", nullptr);
}

InputStream::~InputStream() {
  if (handle_ != dosfs::kNoHandle && !is_console()) files_->Close(handle_);
}

void InputStream::Close() {
  if (handle_ == dosfs::kNoHandle || is_console()) return;
  if (!files_->Close(handle_)) Fail(dosfs::Action::kRead);
  handle_ = dosfs::kNoHandle;
  source_ended_ = true;
}

void InputStream::Fail(dosfs::Action action) {
  failed_at_ = action;
  failed_for_ = files_->TakeReason();
  state_.Add(kFailed);
}

void InputStream::ReportFailedRead() {
  Fail(dosfs::Action::kRead);
  ReportReadError(*files_, *console_, path_, failure());
}

int InputStream::PeekSlow() {
  for (;;) {
    while (next_ < filled_) {
      char c = buffer_[next_];
      if (c == '\r') {
        ++next_;
      } else if (c == '\x1a' && !is_console()) {
        ++next_;
      } else if (c == '\x1a') {
        source_ended_ = true;
        next_ = filled_;
        return kEnd;
      } else {
        return static_cast<unsigned char>(c);
      }
    }
    if (!Refill()) return kEnd;
  }
}

LineEnd InputStream::TakeLine(std::string& line, std::size_t limit) {
  FileInUse in_use(path_);
  may_hold_nul_ = !pushed_back_.empty();
  while (!pushed_back_.empty() && line.size() < limit) {
    int c = Get();
    if (c == '\n') return LineEnd::kLineFeed;
    line.push_back(static_cast<char>(c));
  }
  for (;;) {
    if (line.size() >= limit) {
      if (Peek() != '\n') return Peek() == kEnd ? LineEnd::kTextEnd : LineEnd::kLimit;
      Get();
      return LineEnd::kLineFeed;
    }
    if (next_ >= filled_ && !Refill()) return LineEnd::kTextEnd;
    const char* begin = buffer_.get() + next_;
    // No more bytes than the line has room for: dropped ones leave more.
    const char* end = begin + std::min(filled_ - next_, limit - line.size());
    const char* line_feed = static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
    const char* stop = line_feed ? line_feed : end;
    next_ = static_cast<std::size_t>(stop - buffer_.get()) + (line_feed ? 1 : 0);
    if (!AppendPlain(line, begin, stop)) {
      may_hold_nul_ = true;
      std::size_t from = line.size();
      line.append(begin, stop);
      if (is_console()) {
        std::size_t ctrl_z = line.find('\x1a', from);
        if (ctrl_z != std::string::npos) {
          line.resize(ctrl_z);
          DropUnstoredBytes(line, from);
          source_ended_ = true;
          next_ = filled_;
          return LineEnd::kTextEnd;
        }
      }
      DropUnstoredBytes(line, from);
    }
    if (line_feed) return LineEnd::kLineFeed;
  }
}

void InputStream::SkipLine() {
  for (int c = Get(); c != kEnd && c != '\n'; c = Get()) {
  }
}

void InputStream::GoBackTo(std::uint32_t position) {
  if (!files_->Seek(handle_, position)) ReportFailedRead();
  pushed_back_.clear();
  read_before_ = position;
  next_ = 0;
  filled_ = 0;
  source_ended_ = false;
}

#if STARTWRIGHT_BYTE_VECTORS
namespace {

// Looks for the line feed that ends the line from `begin` and for a
// carriage return before it, sixteen bytes at a time, in one pass. Returns
// the line feed when the only carriage return is the one in front of it;
// sets `body_end` to where the line's text ends. Returns nullptr where a
// lone carriage return comes first, or where fewer than sixteen bytes are
// left to look at: the slower path sees to those.
const char* LineFeedOfPlainLine(const char* begin, const char* end, const char*& body_end) {
  const Bytes16 line_feeds = Splat16('\n');
  const Bytes16 returns = Splat16('\r');
  for (const char* at = begin; end - at >= 16; at += 16) {
    const Bytes16 bytes = Load16(at);
    const Bytes16 breaks = (Bytes16)(bytes == line_feeds) | (Bytes16)(bytes == returns);
    if (!AnyOf(breaks)) continue;
    const char* first = at + FirstOf(breaks);
    if (*first == '\n') {
      body_end = first;
      return first;
    }
    if (end - first < 2 || first[1] != '\n') return nullptr;
    body_end = first;
    return first + 1;
  }
  return nullptr;
}

}  // namespace
#endif

LineEnd InputStream::TakeLineView(std::string& spare, std::string_view& line, std::size_t limit) {
  if (pushed_back_.empty() && (next_ < filled_ || Refill())) {
    const char* begin = buffer_.get() + next_;
    const char* end = buffer_.get() + filled_;
    const char* body_end = nullptr;
    const char* line_feed = nullptr;
#if STARTWRIGHT_BYTE_VECTORS
    line_feed = LineFeedOfPlainLine(begin, end, body_end);
    // A Ctrl-Z is rare, so where the buffer's next one is is kept.
    if (line_feed && NextInBuffer('\x1a', ctrl_z_, next_) < static_cast<std::size_t>(line_feed - buffer_.get())) {
      body_end = nullptr;
    }
#endif
    if (!body_end) {
      line_feed = static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
      body_end = line_feed ? PlainEnd(begin, line_feed) : nullptr;
    }
    if (body_end) {
      may_hold_nul_ = false;
      if (NextInBuffer('\0', nul_, next_) < static_cast<std::size_t>(line_feed - buffer_.get())) {
        may_hold_nul_ = true;
      }
      may_hold_watched_ = WatchedWithin(next_, static_cast<std::size_t>(body_end - buffer_.get()));
      next_ = static_cast<std::size_t>(line_feed - buffer_.get()) + 1;
      line = std::string_view(begin, static_cast<std::size_t>(body_end - begin));
      return LineEnd::kLineFeed;
    }
  }
  may_hold_watched_ = true;
  spare.clear();
  const LineEnd end = TakeLine(spare, limit);
  line = spare;
  return end;
}

bool InputStream::AppendPlain(std::string& line, const char* begin, const char* stop) {
  const char* body_end = PlainEnd(begin, stop);
  if (!body_end) return false;
  const std::size_t from = static_cast<std::size_t>(begin - buffer_.get());
  const std::size_t to = static_cast<std::size_t>(stop - buffer_.get());
  if (NextInBuffer('\0', nul_, from) < to) may_hold_nul_ = true;
  line.append(begin, static_cast<std::size_t>(body_end - begin));
  return true;
}

const char* InputStream::PlainEnd(const char* begin, const char* stop) {
  // Usually the only byte to drop is the carriage return in front of the
  // line feed; a Ctrl-Z is rare, so where the buffer's next one is is kept.
  const char* body_end = stop;
  if (body_end > begin && body_end[-1] == '\r') --body_end;
  const std::size_t from = static_cast<std::size_t>(begin - buffer_.get());
  const std::size_t to = static_cast<std::size_t>(stop - buffer_.get());
  if (NextInBuffer('\x1a', ctrl_z_, from) < to) return nullptr;
  if (std::memchr(begin, '\r', static_cast<std::size_t>(body_end - begin)) != nullptr) return nullptr;
  return body_end;
}

std::size_t InputStream::NextInBuffer(char byte, std::size_t& kept, std::size_t from) {
  // What was found from an earlier place holds for `from` too, unless it
  // lies before it.
  if (kept < from || kept == kNotSearched) {
    const void* found = std::memchr(buffer_.get() + from, byte, filled_ - from);
    kept = found ? static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.get()) : filled_;
  }
  return kept;
}

bool InputStream::WatchedWithin(std::size_t from, std::size_t to) {
  if (watched_.empty()) return true;
  if (watched_at_ < from || watched_at_ == kNotSearched) {
    const std::size_t found = Find(std::string_view(buffer_.get() + from, filled_ - from), watched_);
    watched_at_ = found == std::string_view::npos ? filled_ : from + found;
  }
  return watched_at_ + watched_.size() <= to;
}

void InputStream::DropUnstoredBytes(std::string& text, std::size_t from) {
  // Usually the only one is the carriage return in front of the line feed.
  while (text.size() > from && text.back() == '\r') text.pop_back();
  const char* tail = text.data() + from;
  std::size_t size = text.size() - from;
  if (std::memchr(tail, '\r', size) == nullptr && std::memchr(tail, '\x1a', size) == nullptr) {
    return;
  }
  text.erase(std::remove_if(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                            [](char c) { return !IsPlainByte(c); }),
             text.end());
}

void InputStream::UpperCaseText() {
  upper_case_ = true;
  ToUpper(pushed_back_);
  if (next_ < filled_) ToUpper(buffer_.get() + next_, filled_ - next_);
  watched_at_ = kNotSearched;
}

bool InputStream::Refill() {
  if (source_ended_) return false;
  // Everything read has been taken, so a larger buffer starts empty.
  if (filled_ == buffer_size_ && buffer_size_ < files_->platform().sizes.read_buffer) {
    FileInUse in_use(path_);
    buffer_.reset();
    buffer_size_ = files_->platform().sizes.read_buffer;
    buffer_.reset(new char[buffer_size_]);
  }
  long count = files_->Read(handle_, buffer_.get(), buffer_size_);
  if (count < 0 && !is_console()) ReportFailedRead();
  if (count <= 0) {
    source_ended_ = true;
    return false;
  }
  read_before_ += static_cast<std::uint32_t>(filled_);
  next_ = 0;
  filled_ = static_cast<std::size_t>(count);
  if (upper_case_) ToUpper(buffer_.get(), filled_);
  ctrl_z_ = kNotSearched;
  nul_ = kNotSearched;
  watched_at_ = kNotSearched;
  return true;
}

}  // namespace textio
