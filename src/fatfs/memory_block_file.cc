#include "fatfs/memory_block_file.h"

#include <cstring>

namespace fatfs {

bool MemoryBlockFile::Fits(std::uint64_t offset, std::size_t size) const {
  return offset <= bytes_.size() && size <= bytes_.size() - offset;
}

bool MemoryBlockFile::ReadAt(std::uint64_t offset, char* data, std::size_t size) {
  ++reads_;
  if (reads_ == fail_read_at_ || !Fits(offset, size)) return false;
  if (size != 0) std::memcpy(data, bytes_.data() + offset, size);
  bytes_read_ += size;
  return true;
}

bool MemoryBlockFile::WriteAt(std::uint64_t offset, const char* data, std::size_t size) {
  ++writes_;
  if (writes_ == fail_write_at_ || (limit_writes_ && writes_ > writes_allowed_)) return false;
  if (!Fits(offset, size)) return false;
  if (size != 0) std::memcpy(bytes_.data() + offset, data, size);
  ++uncommitted_writes_;
  return true;
}

bool MemoryBlockFile::Commit() {
  ++commits_;
  if (fail_commits_) return false;
  uncommitted_writes_ = 0;
  return true;
}

}  // namespace fatfs
