#include "textio/input_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace textio {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

InputStream::InputStream(dosfs::DosFiles& files, dosfs::Handle handle, Kind kind)
    : files_(&files), handle_(handle), kind_(kind) {
  if (handle_ == dosfs::kNoHandle) {
    state_.Add(kBad | kFailed);
    source_ended_ = true;
  } else {
    buffer_.resize(kChunk);
  }
}

InputStream InputStream::OpenForReading(dosfs::DosFiles& files, std::string_view path) {
  return InputStream(files, files.OpenExisting(path), Kind::kFile);
}

InputStream InputStream::StandardInput(dosfs::DosFiles& files) {
  return InputStream(files, dosfs::kStandardInput, Kind::kConsole);
}

InputStream::InputStream(InputStream&& other) noexcept
    : files_(other.files_),
      handle_(std::exchange(other.handle_, dosfs::kNoHandle)),
      kind_(other.kind_),
      state_(other.state_),
      buffer_(std::move(other.buffer_)),
      next_(other.next_),
      filled_(other.filled_),
      source_ended_(other.source_ended_),
      pushed_back_(std::move(other.pushed_back_)) {}

InputStream::~InputStream() {
  if (handle_ != dosfs::kNoHandle && kind_ == Kind::kFile) files_->Close(handle_);
}

void InputStream::Close() {
  if (handle_ == dosfs::kNoHandle || kind_ != Kind::kFile) return;
  if (!files_->Close(handle_)) state_.Add(kFailed);
  handle_ = dosfs::kNoHandle;
  source_ended_ = true;
}

int InputStream::PeekSlow() {
  for (;;) {
    while (next_ < filled_) {
      char c = buffer_[next_];
      if (c == '\r') {
        ++next_;
      } else if (c == '\x1a' && kind_ == Kind::kFile) {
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

bool InputStream::TakeLine(std::string& line) {
  while (!pushed_back_.empty()) {
    int c = Get();
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
  }
  for (;;) {
    if (next_ >= filled_ && !Refill()) return false;
    const char* begin = buffer_.data() + next_;
    const char* end = buffer_.data() + filled_;
    const char* line_feed = static_cast<const char*>(std::memchr(begin, '\n', end - begin));
    const char* stop = line_feed ? line_feed : end;
    std::size_t from = line.size();
    line.append(begin, stop);
    next_ = (stop - buffer_.data()) + (line_feed ? 1 : 0);
    if (kind_ == Kind::kConsole) {
      std::size_t ctrl_z = line.find('\x1a', from);
      if (ctrl_z != std::string::npos) {
        line.resize(ctrl_z);
        DropUnstoredBytes(line, from);
        source_ended_ = true;
        next_ = filled_;
        return false;
      }
    }
    DropUnstoredBytes(line, from);
    if (line_feed) return true;
  }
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

bool InputStream::Refill() {
  if (source_ended_) return false;
  long count = files_->Read(handle_, buffer_.data(), buffer_.size());
  if (count <= 0) {
    // An error of the device reads as the end of the file.
    source_ended_ = true;
    return false;
  }
  next_ = 0;
  filled_ = static_cast<std::size_t>(count);
  return true;
}

}  // namespace textio
