/*
 * Moves one disk image from state to state by rewriting only the sectors that may have changed.
 * Writes collect in image_, whose commit hook snapshots it as a Boundary; from a Boundary,
 * CrashState works out a sector map that Load can put back on the same image. Snapshot and Load
 * both lean on touched_, which has to hold each sector that differs from start_, so pending
 * sectors are noted before they are committed.
 */
#include "image_states.h"

#include <algorithm>

namespace image_states {

namespace {

constexpr std::uint64_t kSectorBytes = fatfs::MemoryBlockFile::kSectorBytes;

std::vector<char> SectorOf(const std::vector<char>& bytes, std::uint64_t sector) {
  const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(sector * kSectorBytes);
  // The last sector comes out short when the image is not a whole number of sectors. The sector
  // must start within the image, or the unsigned subtraction wraps.
  const std::uint64_t size = std::min<std::uint64_t>(kSectorBytes, bytes.size() - sector * kSectorBytes);
  return std::vector<char>(begin, begin + static_cast<std::ptrdiff_t>(size));
}

// SplitMix64 from a seed fixed by the change's index: the bytes
// MemoryBlockFile::CrashState gives a torn change.
std::vector<char> TornSector(std::size_t size, std::size_t index) {
  std::uint64_t state = 0x7031'5EED'0000'0000ull + index;
  std::vector<char> bytes(size);
  for (std::size_t at = 0; at < size; at += 8) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    const std::uint64_t word = z ^ (z >> 31);
    // Each word gives eight bytes, lowest first; a size of 20 takes words at 0, 8 and 16, and only
    // 4 bytes of the third.
    for (std::size_t i = 0; i < 8 && at + i < size; ++i) {
      bytes[at + i] = static_cast<char>((word >> (8 * i)) & 0xFF);
    }
  }
  return bytes;
}

}  // namespace

Workbench::Workbench(std::vector<char> start) : start_(std::move(start)), image_(start_) {
  image_.OnCommit([this] { AtCommit(); });
}

void Workbench::Load(const Sectors& state) {
  // Recording goes off first, since the commit below fires the same hook and would be reported as
  // one of a run's.
  Record(nullptr, nullptr);
  image_.FailNthWrite(0);
  image_.FailCommits(false);
  // Sectors a run wrote but did not commit may be missing from touched_; unnoted, they would keep
  // the run's bytes.
  NotePending();
  for (std::uint64_t sector : touched_) {
    if (state.count(sector) == 0) Put(sector, StartOf(sector));
  }
  for (const auto& [sector, bytes] : state) Put(sector, bytes);
  image_.Commit();
  touched_.clear();
  for (const auto& [sector, bytes] : state) touched_.insert(sector);
}

void Workbench::Record(std::vector<Boundary>* boundaries,
                       std::function<void(std::size_t)> at_commit) {
  boundaries_ = boundaries;
  at_commit_ = std::move(at_commit);
  commits_ = 0;
}

Boundary Workbench::Now() {
  NotePending();
  Boundary now;
  for (std::uint64_t sector : touched_) {
    std::vector<char> bytes = SectorOf(image_.committed_bytes(), sector);
    if (bytes != StartOf(sector)) now.committed[sector] = std::move(bytes);
  }
  now.pending = image_.pending();
  return now;
}

Sectors Workbench::CrashState(const Boundary& boundary, const crash::CrashChoice& choice) const {
  Sectors state = boundary.committed;
  for (std::size_t i = 0; i < boundary.pending.size(); ++i) {
    const fatfs::PendingChange& change = boundary.pending[i];
    // Torn wins over kept, and a change past the end of `kept` counts as lost. Going in order lets
    // a later change to a sector replace an earlier one.
    if (choice.torn == i) {
      state[change.sector] = TornSector(change.bytes.size(), i);
    } else if (i < choice.kept.size() && choice.kept[i]) {
      state[change.sector] = change.bytes;
    }
  }
  // A sector as it was at the start is no difference: states alike are
  // then the same sectors.
  std::erase_if(state, [&](const auto& sector) { return sector.second == StartOf(sector.first); });
  return state;
}

Sectors Workbench::Written(const Boundary& boundary) {
  Sectors written = boundary.committed;
  // Unlike CrashState, this keeps a sector that is back to its start bytes, so the two maps can
  // differ for the same image.
  for (const fatfs::PendingChange& change : boundary.pending) written[change.sector] = change.bytes;
  return written;
}

std::vector<char> Workbench::Bytes(const Sectors& state) const {
  std::vector<char> bytes = start_;
  for (const auto& [sector, with] : state) {
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(sector * kSectorBytes));
  }
  return bytes;
}

std::vector<char> Workbench::StartOf(std::uint64_t sector) const { return SectorOf(start_, sector); }

void Workbench::Put(std::uint64_t sector, const std::vector<char>& bytes) {
  image_.WriteAt(sector * kSectorBytes, bytes.data(), bytes.size());
}

void Workbench::NotePending() {
  for (std::uint64_t sector : image_.pending_sectors()) touched_.insert(sector);
}

void Workbench::AtCommit() {
  // The changes still wait when the hook runs, so this is the last chance to note their sectors.
  NotePending();
  if (boundaries_ != nullptr) boundaries_->push_back(Now());
  if (at_commit_) at_commit_(++commits_);
}

std::string KeyOf(const Sectors& state, std::uint64_t size) {
  // Two 64-bit FNV-1a hashes from different bases.
  std::uint64_t first = 0xCBF29CE484222325ull, second = 0x84222325CBF29CE4ull;
  auto add = [&](unsigned char byte) {
    first = (first ^ byte) * 0x100000001B3ull;
    second = (second ^ byte) * 0x100000001B3ull + 1;
  };
  for (const auto& [sector, bytes] : state) {
    // The sector number is hashed ahead of its bytes, so where a change lies counts too; the map's
    // ascending order makes the key independent of how the state was built.
    for (int i = 0; i < 8; ++i) add(static_cast<unsigned char>(sector >> (8 * i)));
    for (char byte : bytes) add(static_cast<unsigned char>(byte));
  }
  return std::to_string(size) + ":" + std::to_string(first) + ":" + std::to_string(second);
}

}  // namespace image_states
