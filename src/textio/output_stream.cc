#include "textio/output_stream.h"

#include <algorithm>
#include <utility>

#include "textio/reports.h"

namespace textio {

namespace {

// Lines bound for a file are collected up to this size before they are
// handed over; a failure still cuts the file back to whole lines.
constexpr std::size_t kFileBlock = 64 * 1024;

}  // namespace

OutputStream::OutputStream(dosfs::DosFiles& files, dosfs::Handle handle, Kind kind,
                           std::string path, OutputStream* console)
    : files_(&files), handle_(handle), kind_(kind), path_(std::move(path)), console_(console) {
  if (handle_ == dosfs::kNoHandle) state_.Add(kBad | kFailed);
}

OutputStream OutputStream::StandardOutput(dosfs::DosFiles& files) {
  return OutputStream(files, dosfs::kStandardOutput, Kind::kConsole, "", nullptr);
}

OutputStream OutputStream::CreateBootDiskFile(dosfs::DosFiles& files, std::string path,
                                              OutputStream& console) {
  dosfs::Handle handle = files.CreateOrEmpty(path);
  return OutputStream(files, handle, Kind::kBootDiskFile, std::move(path), &console);
}

OutputStream::OutputStream(OutputStream&& other) noexcept
    : files_(other.files_),
      handle_(std::exchange(other.handle_, dosfs::kNoHandle)),
      kind_(other.kind_),
      path_(std::move(other.path_)),
      console_(other.console_),
      state_(other.state_),
      pending_(std::move(other.pending_)),
      length_on_disk_(other.length_on_disk_) {}

OutputStream::~OutputStream() {
  if (handle_ != dosfs::kNoHandle && kind_ == Kind::kBootDiskFile) files_->Close(handle_);
}

void OutputStream::Append(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t line_break = std::min(text.find('\n', at), text.size());
    pending_.append(text.substr(at, line_break - at));
    if (line_break < text.size()) pending_.append("\r\n");
    at = line_break + 1;
  }
}

void OutputStream::Write(std::string_view text) {
  if (state_.failed()) return;
  Append(text);
  if (kind_ == Kind::kConsole) Flush();
}

void OutputStream::WriteLine(std::string_view text) {
  if (state_.failed()) return;
  Append(text);
  pending_.append("\r\n");
  if (kind_ == Kind::kConsole || pending_.size() >= kFileBlock) Flush();
}

void OutputStream::Flush() {
  if (state_.failed() || pending_.empty()) return;
  std::size_t taken = files_->Write(handle_, pending_.data(), pending_.size());
  if (taken == pending_.size()) {
    length_on_disk_ += taken;
    pending_.clear();
    return;
  }
  if (kind_ == Kind::kConsole) {
    state_.Add(kFailed);
    pending_.clear();
    return;
  }
  std::size_t whole_lines = 0;
  if (taken > 0) {
    std::size_t last_break = pending_.rfind('\n', taken - 1);
    if (last_break != std::string::npos) whole_lines = last_break + 1;
  }
  FailBootDiskFile(length_on_disk_ + whole_lines);
}

void OutputStream::Close() {
  if (handle_ == dosfs::kNoHandle) return;
  Flush();
  if (kind_ == Kind::kConsole) return;
  // Closing commits, so that a success means the data is on the disk.
  if (files_->Commit(handle_) == dosfs::CommitResult::kFailed) FailBootDiskFile(length_on_disk_);
  dosfs::Handle handle = std::exchange(handle_, dosfs::kNoHandle);
  if (!files_->Close(handle)) {
    state_.Add(kFailed);
    ReportWriteError(*files_, *console_, path_);
  }
}

void OutputStream::FailBootDiskFile(std::uint64_t keep_length) {
  state_.Add(kFailed);
  // The device may have taken part of a line: cut the file back to the
  // complete lines so that only whole lines are left behind.
  files_->Truncate(handle_, keep_length);
  ReportWriteError(*files_, *console_, path_);
}

}  // namespace textio
