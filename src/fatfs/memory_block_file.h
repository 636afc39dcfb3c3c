#ifndef STARTWRIGHT_FATFS_MEMORY_BLOCK_FILE_H_
#define STARTWRIGHT_FATFS_MEMORY_BLOCK_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "fatfs/block_file.h"

namespace fatfs {

// One sector written since the last commit: its whole bytes after the
// write (fewer than 512 only for a last sector the image cuts short).
struct PendingChange {
  std::uint64_t sector = 0;
  std::vector<char> bytes;
};

// An image held in memory, for tests and fuzzing. It can be told to fail a
// chosen read or write, or every write after a point (as when the power
// goes), and it counts what was asked of it. A failed write changes nothing.
//
// It keeps what a power cut would keep apart from what it may lose: the
// committed bytes, and each sector written since the last successful Commit
// as one pending change, in the order written (a write that touches several
// sectors, or part of one, is one change per sector touched). Reads see
// both, as the process does; CrashState builds what the disk may hold
// after a cut, and LosePending cuts the power now.
class MemoryBlockFile : public BlockFile {
 public:
  static constexpr std::uint64_t kSectorBytes = 512;

  MemoryBlockFile() = default;
  explicit MemoryBlockFile(std::vector<char> bytes)
      : bytes_(std::move(bytes)), committed_(bytes_) {}
  explicit MemoryBlockFile(std::uint64_t size) : bytes_(size, '\0'), committed_(bytes_) {}

  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, char* data, std::size_t size) override;
  bool WriteAt(std::uint64_t offset, const char* data, std::size_t size) override;
  // Calls the commit hook, then (unless commits fail) makes every pending
  // change committed.
  bool Commit() override;

  // The `n`th read or write from now (1 for the next one) fails; 0 fails none.
  void FailNthRead(std::uint64_t n) { fail_read_at_ = n == 0 ? 0 : reads_ + n; }
  void FailNthWrite(std::uint64_t n) { fail_write_at_ = n == 0 ? 0 : writes_ + n; }
  // The next `n` writes succeed and every one after them fails.
  void FailWritesAfter(std::uint64_t n) { writes_allowed_ = writes_ + n; limit_writes_ = true; }
  // Every Commit fails while `fail` holds, as on a disk that cannot flush.
  void FailCommits(bool fail) { fail_commits_ = fail; }
  // `hook` runs at the start of every Commit, before it takes effect (and
  // whether or not it then fails): a test snapshots each commit boundary
  // there. An empty function removes it.
  void OnCommit(std::function<void()> hook) { on_commit_ = std::move(hook); }

  std::uint64_t reads() const { return reads_; }
  std::uint64_t writes() const { return writes_; }
  std::uint64_t commits() const { return commits_; }
  std::uint64_t bytes_read() const { return bytes_read_; }
  // Writes that succeeded since the last successful Commit.
  std::uint64_t uncommitted_writes() const { return uncommitted_writes_; }

  // What the process sees: the committed bytes with every pending change.
  const std::vector<char>& bytes() const { return bytes_; }
  // What a power cut now would surely leave.
  const std::vector<char>& committed_bytes() const { return committed_; }
  const std::vector<PendingChange>& pending() const { return pending_; }
  std::size_t pending_count() const { return pending_.size(); }
  // The sector of each pending change, in the order written.
  std::vector<std::uint64_t> pending_sectors() const;

  // The bytes a power cut now may leave: the committed bytes with the
  // pending changes whose `kept` entry is true applied in the order they
  // were written (a later change of a sector over an earlier one); entries
  // past the end of `kept` count as false. The change at `torn`, kept or
  // not, is applied in its place as bytes of no meaning, the same for the
  // same index on every run, as a sector the cut caught half written.
  std::vector<char> CrashState(const std::vector<bool>& kept,
                               std::optional<std::size_t> torn = std::nullopt) const;
  // Cuts the power now: the image holds only what was committed.
  void LosePending();
  // The image as it stands, committed and pending apart, and nothing else:
  // no failures set, no hook, no reads, writes or commits counted. What a
  // test keeps at a commit boundary to build its crash states from later.
  MemoryBlockFile Snapshot() const;

 private:
  bool Fits(std::uint64_t offset, std::size_t size) const;
  // The sector's bytes in `bytes`, as many as the image holds.
  std::vector<char> SectorOf(const std::vector<char>& bytes, std::uint64_t sector) const;
  static void Apply(std::vector<char>& bytes, std::uint64_t sector, const std::vector<char>& with);

  std::vector<char> bytes_;
  std::vector<char> committed_;
  std::vector<PendingChange> pending_;
  std::function<void()> on_commit_;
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
