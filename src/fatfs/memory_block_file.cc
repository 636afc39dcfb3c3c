/*
 * Keeps two copies of an image: bytes_, which reads and writes use, and committed_, which changes
 * only in a successful Commit. WriteAt changes bytes_ and then queues a copy of each sector
 * touched in pending_. Commit replays that queue onto committed_, CrashState replays a chosen part
 * of it onto a copy, and LosePending uses it to find the sectors to put back. The two images
 * therefore differ only in sectors that pending_ names.
 */
#include "fatfs/memory_block_file.h"

#include <algorithm>
#include <cstring>

#include "dosfs/fixed_random.h"

namespace fatfs {

namespace {

// What a torn change leaves in its sector: bytes of no meaning, fixed by
// the change's index.
std::vector<char> TornBytes(std::size_t size, std::size_t index) {
  std::uint64_t state = 0x7031'5EED'0000'0000ull + index;
  std::vector<char> bytes(size);
  // Each word gives eight bytes, low byte first. The inner bound cuts the last word short: 100
  // bytes take 12 whole words and 4 bytes of a 13th.
  for (std::size_t at = 0; at < size; at += 8) {
    const std::uint64_t word = dosfs::NextFixedRandom(state);
    for (std::size_t i = 0; i < 8 && at + i < size; ++i) {
      bytes[at + i] = static_cast<char>((word >> (8 * i)) & 0xFF);
    }
  }
  return bytes;
}

}  // namespace

bool MemoryBlockFile::Fits(std::uint64_t offset, std::size_t size) const {
  // Subtracting after the first test avoids the overflow that offset + size could have. An empty
  // range fits at the very end but not beyond it.
  return offset <= bytes_.size() && size <= bytes_.size() - offset;
}

std::vector<char> MemoryBlockFile::SectorOf(const std::vector<char>& bytes,
                                            std::uint64_t sector) const {
  const std::uint64_t begin = sector * kSectorBytes;
  const std::uint64_t end = std::min<std::uint64_t>(begin + kSectorBytes, bytes.size());
  return std::vector<char>(bytes.begin() + begin, bytes.begin() + end);
}

void MemoryBlockFile::Apply(std::vector<char>& bytes, std::uint64_t sector,
                            const std::vector<char>& with) {
  std::copy(with.begin(), with.end(), bytes.begin() + sector * kSectorBytes);
}

bool MemoryBlockFile::ReadAt(std::uint64_t offset, char* data, std::size_t size) {
  ++reads_;
  // The count is already at least 1 here, so a fail_read_at_ of 0 matches no read.
  if (reads_ == fail_read_at_ || !Fits(offset, size)) return false;
  if (size != 0) std::memcpy(data, bytes_.data() + offset, size);
  bytes_read_ += size;
  return true;
}

bool MemoryBlockFile::WriteAt(std::uint64_t offset, const char* data, std::size_t size) {
  ++writes_;
  if (writes_ == fail_write_at_ || (limit_writes_ && writes_ > writes_allowed_)) return false;
  if (!Fits(offset, size)) return false;
  ++uncommitted_writes_;
  if (size == 0) return true;
  std::memcpy(bytes_.data() + offset, data, size);
  // Offset 510 with 4 bytes ends in sector 513 / 512 = 1, so sectors 0 and 1 are queued. Size 0
  // has returned above, as the subtraction would wrap at offset 0.
  const std::uint64_t last = (offset + size - 1) / kSectorBytes;
  for (std::uint64_t sector = offset / kSectorBytes; sector <= last; ++sector) {
    pending_.push_back({sector, SectorOf(bytes_, sector)});
  }
  return true;
}

bool MemoryBlockFile::Commit() {
  if (on_commit_) on_commit_();
  ++commits_;
  if (fail_commits_) return false;
  for (const PendingChange& change : pending_) Apply(committed_, change.sector, change.bytes);
  pending_.clear();
  uncommitted_writes_ = 0;
  return true;
}

std::vector<std::uint64_t> MemoryBlockFile::pending_sectors() const {
  std::vector<std::uint64_t> sectors;
  for (const PendingChange& change : pending_) sectors.push_back(change.sector);
  return sectors;
}

std::vector<char> MemoryBlockFile::CrashState(const std::vector<bool>& kept,
                                              std::optional<std::size_t> torn) const {
  std::vector<char> state = committed_;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    const PendingChange& change = pending_[i];
    // An empty `torn` equals no index. Testing it first lets it win over `kept`.
    if (torn == i) {
      Apply(state, change.sector, TornBytes(change.bytes.size(), i));
    } else if (i < kept.size() && kept[i]) {
      Apply(state, change.sector, change.bytes);
    }
  }
  return state;
}

void MemoryBlockFile::LosePending() {
  for (const PendingChange& change : pending_) {
    Apply(bytes_, change.sector, SectorOf(committed_, change.sector));
  }
  pending_.clear();
  uncommitted_writes_ = 0;
}

MemoryBlockFile MemoryBlockFile::Snapshot() const {
  MemoryBlockFile snapshot;
  snapshot.bytes_ = bytes_;
  snapshot.committed_ = committed_;
  snapshot.pending_ = pending_;
  snapshot.uncommitted_writes_ = uncommitted_writes_;
  return snapshot;
}

}  // namespace fatfs
