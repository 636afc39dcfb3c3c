#include "fatfs/root_folder.h"

namespace fatfs {

namespace {

constexpr std::size_t kMostEntries = 65536;

}  // namespace

RootFolder::RootFolder(BlockFile& file, const VolumeLayout& layout, FatTable& table)
    : file_(file), layout_(layout), table_(table) {}

FatError RootFolder::LoadChain() {
  clusters_.clear();
  const std::size_t per_cluster = layout_.cluster_bytes() / kEntryBytes;
  std::uint32_t cluster = layout_.root_cluster;
  while (!table_.IsEnd(cluster)) {
    // A chain that leaves the data area, or one longer than a folder may
    // be, which is how a loop shows.
    if (!table_.IsDataCluster(cluster) || (clusters_.size() + 1) * per_cluster > kMostEntries) {
      return FatError::kDamaged;
    }
    clusters_.push_back(cluster);
    if (FatError error = table_.Get(cluster, cluster); error != FatError::kNone) return error;
  }
  return clusters_.empty() ? FatError::kDamaged : FatError::kNone;
}

FatError RootFolder::Load() {
  if (loaded_) return FatError::kNone;
  std::size_t count = layout_.root_entries;
  if (layout_.type == FatType::kFat32) {
    if (FatError error = LoadChain(); error != FatError::kNone) return error;
    count = clusters_.size() * (layout_.cluster_bytes() / kEntryBytes);
  }
  slots_.assign(count, EntryBytes{});
  // Read a run of slots that lie together on the image at once.
  std::size_t index = 0;
  while (index < count) {
    std::size_t run = 1;
    while (index + run < count && OffsetOf(index + run) == OffsetOf(index) + run * kEntryBytes) ++run;
    if (!file_.ReadAt(OffsetOf(index), slots_[index].data(), run * kEntryBytes)) return FatError::kIo;
    index += run;
  }
  loaded_ = true;
  return FatError::kNone;
}

std::uint64_t RootFolder::OffsetOf(std::size_t index) const {
  if (layout_.type != FatType::kFat32) return layout_.root_offset() + index * kEntryBytes;
  const std::size_t per_cluster = layout_.cluster_bytes() / kEntryBytes;
  return layout_.cluster_offset(clusters_[index / per_cluster]) + (index % per_cluster) * kEntryBytes;
}

bool RootFolder::SameSector(std::size_t a, std::size_t b) const {
  return OffsetOf(a) / layout_.bytes_per_sector == OffsetOf(b) / layout_.bytes_per_sector;
}

FatError RootFolder::Write(std::size_t first, std::size_t count) {
  std::size_t index = first;
  while (index < first + count) {
    std::size_t run = 1;
    while (index + run < first + count &&
           OffsetOf(index + run) == OffsetOf(index) + run * kEntryBytes) {
      ++run;
    }
    if (!file_.WriteAt(OffsetOf(index), slots_[index].data(), run * kEntryBytes)) {
      // What the image holds is no longer known: it is read again.
      loaded_ = false;
      return FatError::kIo;
    }
    index += run;
  }
  return FatError::kNone;
}

}  // namespace fatfs
