#include "textio/output_stream.h"

#include <algorithm>
#include <utility>

#include "textio/memory_report.h"
#include "textio/reports.h"

namespace textio {

OutputStream::OutputStream(dosfs::DosFiles& files, dosfs::Handle handle, std::string_view path,
                           OutputStream* console)
    : files_(&files), handle_(handle), path_(path), console_(console) {
  if (handle_ == dosfs::kNoHandle) {
    failed_at_ = dosfs::Action::kOpen;
    failed_for_ = files.TakeReason();
    state_.Add(kBad | kFailed);
  }
}

OutputStream OutputStream::StandardOutput(dosfs::DosFiles& files) {
  return OutputStream(files, dosfs::kStandardOutput, "", nullptr);
}

OutputStream OutputStream::CreateBootDiskFile(dosfs::DosFiles& files, OutputStream& console,
                                              std::string_view path, std::string_view temporary) {
  return OutputStream(files, files.CreateReplacement(path, temporary), path, &console);
}

OutputStream::OutputStream(OutputStream&& other) noexcept
    : files_(other.files_),
      handle_(std::exchange(other.handle_, dosfs::kNoHandle)),
      path_(std::move(other.path_)),
      console_(other.console_),
      state_(other.state_),
      failed_at_(other.failed_at_),
      failed_for_(std::move(other.failed_for_)),
      pending_(std::move(other.pending_)),
      written_(other.written_),
      checksum_(other.checksum_),
      gathering_(other.gathering_) {}

// Releases the handle without flushing or committing: text still pending in a file is lost here.
OutputStream::~OutputStream() {
  if (handle_ != dosfs::kNoHandle && !is_console()) files_->Close(handle_);
}

void OutputStream::Append(std::string_view text, bool line_break) {
  FileInUse in_use(path_);
  // Room for the text and its line break at once: growing twice would take
  // twice a long line's memory.
  pending_.reserve(pending_.size() + text.size() + (line_break ? 2 : 0));
  for (std::size_t at = 0; at < text.size();) {
    // With no further line feed, find gives npos and min turns it into the text's end; the test
    // below then adds no break.
    std::size_t end = std::min(text.find('\n', at), text.size());
    pending_.append(text.substr(at, end - at));
    if (end < text.size()) pending_.append("\r\n");
    at = end + 1;
  }
  if (line_break) pending_.append("\r\n");
}

void OutputStream::Write(std::string_view text) {
  if (state_.failed()) return;
  Append(text);
  // A boot-disk file hands the device a block once it is full, so that a
  // line written a piece at a time is never held whole.
  if (is_console() ? !gathering_ : pending_.size() >= files_->platform().sizes.write_block) Flush();
}

void OutputStream::WriteLine(std::string_view text) {
  if (state_.failed()) return;
  Append(text, /*line_break=*/true);
  if ((is_console() && !gathering_) || pending_.size() >= files_->platform().sizes.write_block) Flush();
}

void OutputStream::Flush() {
  if (state_.failed() || pending_.empty()) return;
  // A short count is a failure, and the total and checksum grow by whole flushes alone.
  std::size_t taken = files_->Write(handle_, pending_.data(), pending_.size());
  if (taken == pending_.size()) {
    written_ += taken;
    checksum_.Add(pending_);
    pending_.clear();
    return;
  }
  if (!is_console()) FailBootDiskFile();
  state_.Add(kFailed);
  pending_.clear();
}

void OutputStream::Close() {
  if (handle_ == dosfs::kNoHandle) return;
  Flush();
  if (is_console()) return;
  // A closed stream may be kept for a while: it holds no memory.
  pending_.shrink_to_fit();
  // Closing commits, so that a success means the data is on the disk.
  if (files_->Commit(handle_) == dosfs::CommitResult::kFailed) FailBootDiskFile();
  // The handle is forgotten before it is closed, so the destructor cannot close it a second time
  // if closing fails.
  dosfs::Handle handle = std::exchange(handle_, dosfs::kNoHandle);
  if (!files_->Close(handle)) FailBootDiskFile();
}

void OutputStream::Discard() {
  if (handle_ == dosfs::kNoHandle || is_console()) return;
  pending_.clear();
  files_->Close(std::exchange(handle_, dosfs::kNoHandle));
}

void OutputStream::FailBootDiskFile() {
  failed_at_ = dosfs::Action::kWrite;
  failed_for_ = files_->TakeReason();
  state_.Add(kFailed);
  ReportWriteError(*files_, *console_, path_, failure());
}

}  // namespace textio
