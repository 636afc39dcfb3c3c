// What a FatVolume checks before it writes, and how it puts right what a
// run cut short can leave.
#include <cstring>
#include <set>

#include "fatfs/fat_volume.h"

namespace fatfs {

namespace {

constexpr int kDeepestFolder = 32;
constexpr std::uint32_t kUnknownFreeCount = 0xFFFFFFFF;

// Marks `chain` as reached; false where a cluster was reached already,
// which is a chain shared by two entries.
bool Reach(const std::vector<std::uint32_t>& chain, std::vector<bool>& reached) {
  for (std::uint32_t cluster : chain) {
    if (reached[cluster]) return false;
    reached[cluster] = true;
  }
  return true;
}

bool IsDotEntry(const ShortEntry& entry) { return entry.name[0] == '.'; }

}  // namespace

FatError FatVolume::CheckForWriting() {
  if (checked_) return FatError::kNone;
  std::uint32_t first = 0;
  if (FatError error = table_.First(first); error != FatError::kNone) return error;
  // The media byte, and every bit above it set, as on every whole table.
  if (first != ((table_.end_mark() & ~0xFFu) | layout_.media)) return FatError::kDamaged;
  if (FatError error = root_.Load(); error != FatError::kNone) return error;
  // A name stands for one file: which of two a change would take is not
  // known.
  if (HasDuplicateNames()) return FatError::kDamaged;
  std::vector<bool> reached(layout_.cluster_count + 2, false);
  if (FatError error = ReachRootFolder(reached); error != FatError::kNone) return error;
  std::vector<std::uint32_t> chain;
  for (const auto& [slot, entry] : RootEntries()) {
    const bool folder = entry.attributes & attribute::kFolder;
    const std::uint64_t needed = folder ? 1 : (std::uint64_t{entry.size} + layout_.cluster_bytes() - 1) /
                                                  layout_.cluster_bytes();
    if (entry.cluster == 0) {
      if (!folder && needed > 0) return FatError::kDamaged;
      continue;
    }
    if (FatError error = ChainOf(entry.cluster, layout_.cluster_count, chain); error != FatError::kNone) {
      return error;
    }
    if (chain.size() < needed || !Reach(chain, reached)) return FatError::kDamaged;
  }
  checked_ = true;
  return FatError::kNone;
}

bool FatVolume::HasDuplicateNames() const {
  std::set<ShortName> names;
  for (const auto& [slot, entry] : RootEntries()) {
    if (!names.insert(FoldedShortName(entry.name)).second) return true;
  }
  return false;
}

// The entries whose chains meet `chain`, the chain of the entry at `slot`:
// the root's other entries, and FAT32's root folder itself.
FatVolume::Sharers FatVolume::SharersOf(std::size_t slot, const std::vector<std::uint32_t>& chain) {
  std::vector<bool> mine(layout_.cluster_count + 2, false);
  for (std::uint32_t cluster : chain) mine[cluster] = true;
  const auto any_mine = [&](const std::vector<std::uint32_t>& other) {
    for (std::uint32_t cluster : other) {
      if (mine[cluster]) return true;
    }
    return false;
  };
  Sharers sharers;
  std::vector<std::uint32_t> other;
  if (fat32()) {
    ChainOf(layout_.root_cluster, layout_.cluster_count, other);  // damage or not: what it reached
    sharers.root_folder = any_mine(other);
  }
  for (const auto& [at, entry] : RootEntries()) {
    if (at == slot || entry.cluster == 0) continue;
    ChainOf(entry.cluster, layout_.cluster_count, other);
    if (any_mine(other)) sharers.slots.push_back(at);
  }
  return sharers;
}

bool FatVolume::AreTwins(std::size_t a, std::size_t b) const {
  const std::size_t end = EndSlot();
  if (a == b || a >= end || b >= end) return false;
  if (KindOf(root_.slot(a)) != SlotKind::kShort || KindOf(root_.slot(b)) != SlotKind::kShort) {
    return false;
  }
  const ShortEntry first = ReadShortEntry(root_.slot(a), fat32());
  const ShortEntry second = ReadShortEntry(root_.slot(b), fat32());
  const bool files =
      !(first.attributes & attribute::kFolder) && !(second.attributes & attribute::kFolder);
  return files && first.cluster == second.cluster && first.size == second.size;
}

std::vector<std::pair<std::size_t, ShortEntry>> FatVolume::RootEntries() const {
  std::vector<std::pair<std::size_t, ShortEntry>> entries;
  for (std::size_t slot = 0; slot < root_.size(); ++slot) {
    const SlotKind kind = KindOf(root_.slot(slot));
    if (kind == SlotKind::kEnd) break;
    if (kind == SlotKind::kShort) entries.emplace_back(slot, ReadShortEntry(root_.slot(slot), fat32()));
  }
  return entries;
}

FatError FatVolume::ReachRootFolder(std::vector<bool>& reached) {
  if (!fat32()) return FatError::kNone;
  std::vector<std::uint32_t> chain;
  if (FatError error = ChainOf(layout_.root_cluster, layout_.cluster_count, chain); error != FatError::kNone) {
    return error;
  }
  Reach(chain, reached);
  return FatError::kNone;
}

FatError FatVolume::SyncTableCopies() {
  std::vector<char> first(layout_.bytes_per_sector);
  std::vector<char> other(layout_.bytes_per_sector);
  for (std::uint32_t sector = 0; sector < layout_.sectors_per_fat; ++sector) {
    const std::uint64_t within = std::uint64_t{sector} * layout_.bytes_per_sector;
    if (!file_.ReadAt(layout_.fat_offset(0) + within, first.data(), first.size())) return FatError::kIo;
    for (std::uint32_t copy = 1; copy < layout_.fat_count; ++copy) {
      const std::uint64_t at = layout_.fat_offset(copy) + within;
      if (!file_.ReadAt(at, other.data(), other.size())) return FatError::kIo;
      if (other == first) continue;
      if (!file_.WriteAt(at, first.data(), first.size())) return FatError::kIo;
    }
  }
  return CommitIf(true);
}

// Marks every cluster that the entry at `cluster` reaches, and for a
// folder those of everything in it. Any damage on the way stops the
// repair: a cluster that is not reached must never be one that is.
FatError FatVolume::MarkReachable(std::uint32_t cluster, bool folder, int depth,
                                  std::vector<bool>& reached) {
  std::vector<std::uint32_t> chain;
  if (FatError error = ChainOf(cluster, layout_.cluster_count, chain); error != FatError::kNone) {
    return error;
  }
  if (!Reach(chain, reached)) return FatError::kDamaged;
  if (!folder) return FatError::kNone;
  if (depth > kDeepestFolder) return FatError::kDamaged;
  std::vector<char> bytes(layout_.cluster_bytes());
  for (std::uint32_t part : chain) {
    if (!file_.ReadAt(layout_.cluster_offset(part), bytes.data(), bytes.size())) return FatError::kIo;
    for (std::size_t at = 0; at + kEntryBytes <= bytes.size(); at += kEntryBytes) {
      EntryBytes slot;
      std::memcpy(slot.data(), &bytes[at], kEntryBytes);
      const SlotKind kind = KindOf(slot);
      if (kind == SlotKind::kEnd) return FatError::kNone;
      if (kind != SlotKind::kShort) continue;
      const ShortEntry entry = ReadShortEntry(slot, fat32());
      if (IsDotEntry(entry) || entry.cluster == 0) continue;
      if (FatError error = MarkReachable(entry.cluster, entry.attributes & attribute::kFolder,
                                         depth + 1, reached);
          error != FatError::kNone) {
        return error;
      }
    }
  }
  return FatError::kNone;
}

FatError FatVolume::ReachEverything(std::vector<bool>& reached) {
  if (FatError error = root_.Load(); error != FatError::kNone) return error;
  reached.assign(layout_.cluster_count + 2, false);
  if (FatError error = ReachRootFolder(reached); error != FatError::kNone) return error;
  for (const auto& [slot, entry] : RootEntries()) {
    if (entry.cluster == 0) continue;
    if (FatError error = MarkReachable(entry.cluster, entry.attributes & attribute::kFolder, 0, reached);
        error != FatError::kNone) {
      return error;
    }
  }
  return FatError::kNone;
}

FatError FatVolume::FindLostClusters() { return LostClusters(/*free_them=*/false); }

FatError FatVolume::LostClusters(bool free_them) {
  std::vector<bool> reached;
  if (FatError error = ReachEverything(reached); error != FatError::kNone) return error;
  for (std::uint32_t cluster = 2; cluster <= layout_.cluster_count + 1; ++cluster) {
    std::uint32_t value = 0;
    if (FatError error = table_.Get(cluster, value); error != FatError::kNone) return error;
    if (!InUse(value) || reached[cluster]) continue;
    if (!free_them) return FatError::kLostClusters;
    if (FatError error = table_.Set(cluster, 0); error != FatError::kNone) return error;
  }
  return free_them ? WriteTable(true) : FatError::kNone;
}

FatError FatVolume::Repair() {
  // A first table that is itself damaged is never copied over the others.
  if (FatError error = CheckForWriting(); error != FatError::kNone) return error;
  if (FatError error = WriteTable(true); error != FatError::kNone) return error;
  if (FatError error = SyncTableCopies(); error != FatError::kNone) return error;
  table_.Forget();
  root_.Forget();
  checked_ = false;
  if (FatError error = LostClusters(/*free_them=*/true); error != FatError::kNone) return error;
  if (!fat32() || layout_.fsinfo_sector == 0) return FatError::kNone;
  std::uint32_t free = 0;
  for (std::uint32_t cluster = 2; cluster <= layout_.cluster_count + 1; ++cluster) {
    std::uint32_t value = 0;
    if (FatError error = table_.Get(cluster, value); error != FatError::kNone) return error;
    free += value == 0;
  }
  std::vector<char> sector(layout_.bytes_per_sector);
  const std::uint64_t at = layout_.sector_offset(layout_.fsinfo_sector);
  if (!file_.ReadAt(at, sector.data(), sector.size())) return FatError::kIo;
  if (Get32(&sector[0]) != 0x41615252 || Get32(&sector[484]) != 0x61417272 ||
      Get32(&sector[488]) == kUnknownFreeCount || Get32(&sector[488]) == free) {
    return FatError::kNone;
  }
  Put32(&sector[488], free);
  if (!file_.WriteAt(at, sector.data(), sector.size())) return FatError::kIo;
  return CommitIf(true);
}

}  // namespace fatfs
