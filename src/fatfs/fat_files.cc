// Reading and writing the files of a FatVolume.
#include <algorithm>
#include <set>

#include "fatfs/fat_volume.h"

namespace fatfs {

namespace {

constexpr std::uint32_t kUnknownFreeCount = 0xFFFFFFFF;
constexpr std::uint32_t kFsInfoLead = 0x41615252;
constexpr std::uint32_t kFsInfoStruct = 0x61417272;

}  // namespace

// The clusters of a chain from `first`, at most `most` of them: a chain
// that leaves the data area, reaches a free or bad cluster, or comes back
// to a cluster it has passed is damaged.
FatError FatVolume::ChainOf(std::uint32_t first, std::uint32_t most,
                            std::vector<std::uint32_t>& chain) {
  chain.clear();
  std::set<std::uint32_t> seen;
  std::uint32_t cluster = first;
  while (chain.size() < most) {
    if (!table_.IsDataCluster(cluster) || !seen.insert(cluster).second) return FatError::kDamaged;
    chain.push_back(cluster);
    if (FatError error = table_.Get(cluster, cluster); error != FatError::kNone) return error;
    if (table_.IsEnd(cluster)) return FatError::kNone;
  }
  return most == layout_.cluster_count ? FatError::kDamaged : FatError::kNone;
}

FatError FatVolume::OpenForReading(const FoundEntry& found, FileId& id) {
  OpenFile file;
  file.slot = found.slot;
  file.size = found.entry.size;
  const std::uint32_t needed = static_cast<std::uint32_t>(
      (std::uint64_t{file.size} + layout_.cluster_bytes() - 1) / layout_.cluster_bytes());
  // A file is opened whatever its chain; a damaged one fails when read.
  // A twin shares its chain by right: it is the same file under another
  // name, which a run reads to know which name to keep.
  if (needed > 0) {
    file.damage = ChainOf(found.entry.cluster, layout_.cluster_count, file.chain);
    if (file.damage == FatError::kNone) {
      const Sharers sharers = SharersOf(found.slot, file.chain);
      const bool shared = sharers.root_folder || sharers.slots.size() > 1 ||
                          (sharers.slots.size() == 1 && !AreTwins(found.slot, sharers.slots[0]));
      if (file.chain.size() < needed || shared) file.damage = FatError::kDamaged;
    }
  }
  id = next_id_++;
  open_[id] = std::move(file);
  return FatError::kNone;
}

FatError FatVolume::OpenForUpdate(const FoundEntry& found, FileId& id) {
  if (FatError error = CheckForWriting(); error != FatError::kNone) return error;
  if (FatError error = OpenForReading(found, id); error != FatError::kNone) return error;
  OpenFile& file = open_[id];
  if (file.damage != FatError::kNone) {
    const FatError damage = file.damage;
    open_.erase(id);
    return damage;
  }
  file.writable = true;
  return FatError::kNone;
}

FatError FatVolume::Read(FileId id, char* data, std::size_t size, std::size_t& count) {
  count = 0;
  OpenFile* file = Opened(id);
  if (file == nullptr) return FatError::kNotFound;
  if (file->damage != FatError::kNone) return file->damage;
  const std::uint32_t cluster_bytes = layout_.cluster_bytes();
  while (count < size && file->position < file->size) {
    const std::uint32_t within = file->position % cluster_bytes;
    const std::size_t part = std::min<std::size_t>(
        {size - count, cluster_bytes - within, file->size - file->position});
    const std::uint64_t at = layout_.cluster_offset(file->chain[file->position / cluster_bytes]) + within;
    if (!file_.ReadAt(at, data + count, part)) return FatError::kIo;
    count += part;
    file->position += static_cast<std::uint32_t>(part);
  }
  return FatError::kNone;
}

FatError FatVolume::Allocate(OpenFile& file) {
  std::uint32_t cluster = 0;
  if (FatError error = table_.FindFree(next_free_, cluster); error != FatError::kNone) return error;
  if (FatError error = table_.Set(cluster, table_.end_mark()); error != FatError::kNone) return error;
  if (!file.chain.empty()) {
    if (FatError error = table_.Set(file.chain.back(), cluster); error != FatError::kNone) return error;
  }
  file.chain.push_back(cluster);
  next_free_ = cluster + 1;
  return FatError::kNone;
}

FatError FatVolume::Write(FileId id, const char* data, std::size_t size, std::size_t& count) {
  count = 0;
  OpenFile* file = Opened(id);
  if (file == nullptr || !file->writable) return FatError::kNotFound;
  const std::uint32_t cluster_bytes = layout_.cluster_bytes();
  while (count < size) {
    if (file->position == 0xFFFFFFFF) return FatError::kTooLarge;
    const std::uint32_t index = file->position / cluster_bytes;
    if (index >= file->chain.size()) {
      if (FatError error = Allocate(*file); error != FatError::kNone) return error;
    }
    const std::uint32_t within = file->position % cluster_bytes;
    const std::size_t part = std::min<std::size_t>(
        {size - count, cluster_bytes - within, 0xFFFFFFFFu - file->position});
    // Data goes straight to its cluster, which no entry reaches until the
    // table and the entry are written after it.
    const std::uint64_t at = layout_.cluster_offset(file->chain[index]) + within;
    if (!file_.WriteAt(at, data + count, part)) return FatError::kIo;
    count += part;
    file->position += static_cast<std::uint32_t>(part);
    if (file->position > file->size) {
      file->size = file->position;
      file->entry_changed = true;
    }
  }
  return FatError::kNone;
}

FatError FatVolume::Seek(FileId id, std::uint32_t position) {
  OpenFile* file = Opened(id);
  if (file == nullptr) return FatError::kNotFound;
  if (position > file->size) return FatError::kTooLarge;
  file->position = position;
  return FatError::kNone;
}

FatError FatVolume::UpdateFreeCount(long change) {
  if (!fat32() || layout_.fsinfo_sector == 0 || change == 0) return FatError::kNone;
  std::vector<char> sector(layout_.bytes_per_sector);
  const std::uint64_t at = layout_.sector_offset(layout_.fsinfo_sector);
  if (!file_.ReadAt(at, sector.data(), sector.size())) return FatError::kIo;
  if (Get32(&sector[0]) != kFsInfoLead || Get32(&sector[484]) != kFsInfoStruct) return FatError::kNone;
  const std::uint32_t free = Get32(&sector[488]);
  if (free == kUnknownFreeCount || free > layout_.cluster_count) return FatError::kNone;
  const long updated = static_cast<long>(free) - change;
  if (updated < 0 || updated > static_cast<long>(layout_.cluster_count)) return FatError::kNone;
  Put32(&sector[488], static_cast<std::uint32_t>(updated));
  return file_.WriteAt(at, sector.data(), sector.size()) ? FatError::kNone : FatError::kIo;
}

// The data and the table go together: until an entry names the clusters,
// neither is reached, in whatever order the device takes them.
FatError FatVolume::WriteTable(bool durable) {
  if (!table_.changed() && free_count_change_ == 0) return FatError::kNone;
  const long change = table_.allocation_change();
  if (FatError error = table_.Flush(); error != FatError::kNone) return error;
  // Kept until it is written, so that a later write puts the count right.
  free_count_change_ += change;
  if (FatError error = UpdateFreeCount(free_count_change_); error != FatError::kNone) return error;
  free_count_change_ = 0;
  return CommitIf(durable);
}

// Clusters past the file's size are given back: a write that failed may
// have taken one it never filled.
FatError FatVolume::TrimChain(OpenFile& file) {
  const std::uint32_t cluster_bytes = layout_.cluster_bytes();
  const std::size_t needed = (std::uint64_t{file.size} + cluster_bytes - 1) / cluster_bytes;
  if (file.chain.size() <= needed) return FatError::kNone;
  while (file.chain.size() > needed) {
    if (FatError error = table_.Set(file.chain.back(), 0); error != FatError::kNone) return error;
    file.chain.pop_back();
  }
  if (file.chain.empty()) {
    file.entry_changed = true;
    return FatError::kNone;
  }
  return table_.Set(file.chain.back(), table_.end_mark());
}

FatError FatVolume::WriteBack(OpenFile& file, bool durable) {
  if (!file.writable) return FatError::kNone;
  if (FatError error = TrimChain(file); error != FatError::kNone) return error;
  if (FatError error = WriteTable(false); error != FatError::kNone) return error;
  if (!file.entry_changed) return CommitIf(durable);
  // The entry names the clusters only once they and the table are there.
  // Where that commit fails the entry is written all the same, so that the
  // clusters are never left unnamed; the failure is still told.
  FatError commit = CommitIf(durable);
  SetEntryData(root_.change(file.slot), file.chain.empty() ? 0 : file.chain.front(), file.size,
               fat32());
  if (FatError error = root_.Write(file.slot, 1); error != FatError::kNone) return error;
  file.entry_changed = false;
  if (FatError error = CommitIf(durable); commit == FatError::kNone) commit = error;
  return commit;
}

FatError FatVolume::Commit(FileId id) {
  OpenFile* file = Opened(id);
  if (file == nullptr) return FatError::kNotFound;
  return WriteBack(*file, true);
}

FatError FatVolume::Close(FileId id) {
  OpenFile* file = Opened(id);
  if (file == nullptr) return FatError::kNotFound;
  FatError error = WriteBack(*file, false);
  open_.erase(id);
  return error;
}

}  // namespace fatfs
