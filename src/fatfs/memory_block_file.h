#ifndef STARTWRIGHT_FATFS_MEMORY_BLOCK_FILE_H_
#define STARTWRIGHT_FATFS_MEMORY_BLOCK_FILE_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "fatfs/block_file.h"

namespace fatfs {

// An image held in memory, for tests and fuzzing. It can be told to fail a
// chosen read or write, or every write after a point (as when the power
// goes), and it counts what was asked of it. A failed write changes nothing.
class MemoryBlockFile : public BlockFile {
 public:
  MemoryBlockFile() = default;
  explicit MemoryBlockFile(std::vector<char> bytes) : bytes_(std::move(bytes)) {}
  explicit MemoryBlockFile(std::uint64_t size) : bytes_(size, '\0') {}

  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, char* data, std::size_t size) override;
  bool WriteAt(std::uint64_t offset, const char* data, std::size_t size) override;
  bool Commit() override;

  // The `n`th read or write from now (1 for the next one) fails; 0 fails none.
  void FailNthRead(std::uint64_t n) { fail_read_at_ = n == 0 ? 0 : reads_ + n; }
  void FailNthWrite(std::uint64_t n) { fail_write_at_ = n == 0 ? 0 : writes_ + n; }
  // The next `n` writes succeed and every one after them fails.
  void FailWritesAfter(std::uint64_t n) { writes_allowed_ = writes_ + n; limit_writes_ = true; }
  // Every Commit fails while `fail` holds, as on a disk that cannot flush.
  void FailCommits(bool fail) { fail_commits_ = fail; }

  std::uint64_t reads() const { return reads_; }
  std::uint64_t writes() const { return writes_; }
  std::uint64_t commits() const { return commits_; }
  std::uint64_t bytes_read() const { return bytes_read_; }
  // Writes that succeeded since the last successful Commit.
  std::uint64_t uncommitted_writes() const { return uncommitted_writes_; }

  std::vector<char>& bytes() { return bytes_; }
  const std::vector<char>& bytes() const { return bytes_; }

 private:
  bool Fits(std::uint64_t offset, std::size_t size) const;

  std::vector<char> bytes_;
  std::uint64_t reads_ = 0;  // every call counts, failed ones too
  std::uint64_t writes_ = 0;
  std::uint64_t commits_ = 0;
  std::uint64_t bytes_read_ = 0;
  std::uint64_t uncommitted_writes_ = 0;
  std::uint64_t fail_read_at_ = 0;
  std::uint64_t fail_write_at_ = 0;
  std::uint64_t writes_allowed_ = 0;
  bool limit_writes_ = false;
  bool fail_commits_ = false;
};

}  // namespace fatfs

#endif  // STARTWRIGHT_FATFS_MEMORY_BLOCK_FILE_H_
