#include "dosfs/fake_dos_files.h"

#include <algorithm>

#include "dosfs/dos_path.h"

namespace dosfs {

std::string FakeDosFiles::Key(std::string_view path) {
  std::string key = UpperCaseName(path);
  std::replace(key.begin(), key.end(), '/', '\\');
  return key;
}

void FakeDosFiles::SetFile(const std::string& path, std::string contents) {
  entries_[Key(path)] = Entry{std::move(contents), false};
}

void FakeDosFiles::SetFolder(const std::string& path) { entries_[Key(path)] = Entry{"", true}; }

std::optional<std::string> FakeDosFiles::Contents(const std::string& path) const {
  auto found = entries_.find(Key(path));
  if (found == entries_.end() || found->second.folder) return std::nullopt;
  return found->second.contents;
}

FakeDosFiles::Faults& FakeDosFiles::FaultsFor(const std::string& path) {
  return faults_[Key(path)];
}

FakeDosFiles::Faults FakeDosFiles::FaultsOf(const std::string& key) const {
  auto found = faults_.find(key);
  return found == faults_.end() ? Faults{} : found->second;
}

void FakeDosFiles::SetConsoleInput(std::string bytes, std::size_t chunk) {
  console_input_ = std::move(bytes);
  console_position_ = 0;
  console_chunk_ = std::max<std::size_t>(chunk, 1);
}

Handle FakeDosFiles::OpenExisting(std::string_view path) {
  std::string key = Key(path);
  auto found = entries_.find(key);
  if (found == entries_.end() || found->second.folder || FaultsOf(key).refuse_open) {
    open_log_.push_back("refused read " + key);
    return kNoHandle;
  }
  open_log_.push_back("read " + key);
  handles_[next_handle_] = OpenFile{key, false};
  return next_handle_++;
}

Handle FakeDosFiles::CreateOrEmpty(std::string_view path) {
  std::string key = Key(path);
  auto found = entries_.find(key);
  if ((found != entries_.end() && found->second.folder) || FaultsOf(key).refuse_open) {
    open_log_.push_back("refused write " + key);
    return kNoHandle;
  }
  open_log_.push_back("write " + key);
  entries_[key] = Entry{};
  handles_[next_handle_] = OpenFile{key, true};
  return next_handle_++;
}

long FakeDosFiles::Read(Handle handle, char* data, std::size_t size) {
  if (handle == kStandardInput) {
    std::size_t count =
        std::min({size, console_chunk_, console_input_.size() - console_position_});
    std::copy_n(console_input_.data() + console_position_, count, data);
    console_position_ += count;
    return static_cast<long>(count);
  }
  auto open = handles_.find(handle);
  if (open == handles_.end() || open->second.writing) return -1;
  OpenFile& file = open->second;
  if (++file.reads == FaultsOf(file.key).failing_read) return -1;
  const std::string& contents = entries_[file.key].contents;
  std::size_t count = std::min({size, read_chunk_, contents.size() - file.position});
  std::copy_n(contents.data() + file.position, count, data);
  file.position += count;
  return static_cast<long>(count);
}

std::size_t FakeDosFiles::Write(Handle handle, const char* data, std::size_t size) {
  if (handle == kStandardOutput) {
    std::size_t count = size;
    if (console_limit_) count = std::min(size, *console_limit_ - std::min(*console_limit_,
                                                                          console_output_.size()));
    console_output_.append(data, count);
    return count;
  }
  auto open = handles_.find(handle);
  if (open == handles_.end() || !open->second.writing) return 0;
  OpenFile& file = open->second;
  Faults faults = FaultsOf(file.key);
  std::size_t count = size;
  if (++file.writes == faults.failing_write) {
    count = std::min(size, faults.bytes_taken_by_failing_write);
  }
  std::string& contents = entries_[file.key].contents;
  if (faults.capacity) {
    count = std::min(count, *faults.capacity - std::min(*faults.capacity, contents.size()));
  }
  contents.append(data, count);
  return count;
}

bool FakeDosFiles::Truncate(Handle handle, std::uint64_t length) {
  auto open = handles_.find(handle);
  if (open == handles_.end() || !open->second.writing) return false;
  std::string& contents = entries_[open->second.key].contents;
  if (length < contents.size()) contents.resize(length);
  return true;
}

CommitResult FakeDosFiles::Commit(Handle handle) {
  auto open = handles_.find(handle);
  if (open == handles_.end()) return CommitResult::kFailed;
  ++commits_;
  return FaultsOf(open->second.key).commit;
}

bool FakeDosFiles::Close(Handle handle) {
  auto open = handles_.find(handle);
  if (open == handles_.end()) return false;
  bool failing = FaultsOf(open->second.key).failing_close;
  handles_.erase(open);
  return !failing;
}

void FakeDosFiles::Terminate(int status) { throw ProgramEnded{status}; }

}  // namespace dosfs
