#include "fatfs/fat_table.h"

namespace fatfs {

namespace {

// Clean sectors kept at most, so that a long search of a large table does
// not keep all of it.
constexpr std::size_t kCachedSectors = 64;

}  // namespace

FatTable::FatTable(BlockFile& file, const VolumeLayout& layout) : file_(file), layout_(layout) {
  switch (layout.type) {
    case FatType::kFat12: end_from_ = 0xFF8; end_mark_ = 0xFFF; break;
    case FatType::kFat16: end_from_ = 0xFFF8; end_mark_ = 0xFFFF; break;
    case FatType::kFat32: end_from_ = 0x0FFFFFF8; end_mark_ = 0x0FFFFFFF; break;
  }
}

FatError FatTable::Load(std::uint32_t sector, Sector*& loaded) {
  if (sector >= layout_.sectors_per_fat) return FatError::kDamaged;
  auto found = sectors_.find(sector);
  if (found == sectors_.end()) {
    TrimCache();
    Sector fresh;
    fresh.bytes.resize(layout_.bytes_per_sector);
    const std::uint64_t at = layout_.fat_offset(0) + std::uint64_t{sector} * layout_.bytes_per_sector;
    if (!file_.ReadAt(at, fresh.bytes.data(), fresh.bytes.size())) return FatError::kIo;
    found = sectors_.emplace(sector, std::move(fresh)).first;
  }
  loaded = &found->second;
  return FatError::kNone;
}

void FatTable::TrimCache() {
  if (sectors_.size() < kCachedSectors) return;
  for (auto at = sectors_.begin(); at != sectors_.end();) {
    at = at->second.dirty ? std::next(at) : sectors_.erase(at);
  }
}

FatError FatTable::ByteAt(std::uint64_t offset, unsigned char*& byte, bool for_change) {
  Sector* sector = nullptr;
  FatError error = Load(static_cast<std::uint32_t>(offset / layout_.bytes_per_sector), sector);
  if (error != FatError::kNone) return error;
  if (for_change && !sector->dirty) {
    sector->dirty = true;
    ++dirty_count_;
  }
  byte = reinterpret_cast<unsigned char*>(&sector->bytes[offset % layout_.bytes_per_sector]);
  return FatError::kNone;
}

FatError FatTable::Get(std::uint32_t cluster, std::uint32_t& value) {
  if (cluster > layout_.cluster_count + 1) return FatError::kDamaged;
  const unsigned width =
      layout_.type == FatType::kFat12 ? 0 : layout_.type == FatType::kFat16 ? 2 : 4;
  const std::uint64_t offset = width == 0 ? cluster + cluster / 2 : std::uint64_t{cluster} * width;
  const unsigned bytes = width == 0 ? 2 : width;
  value = 0;
  for (unsigned i = 0; i < bytes; ++i) {
    unsigned char* byte = nullptr;
    if (FatError error = ByteAt(offset + i, byte, false); error != FatError::kNone) return error;
    value |= std::uint32_t{*byte} << (8 * i);
  }
  if (width == 0) value = cluster % 2 ? value >> 4 : value & 0xFFF;
  if (width == 4) value &= 0x0FFFFFFF;
  return FatError::kNone;
}

FatError FatTable::First(std::uint32_t& value) { return Get(0, value); }

FatError FatTable::Set(std::uint32_t cluster, std::uint32_t value) {
  if (!IsDataCluster(cluster)) return FatError::kDamaged;
  std::uint32_t old = 0;
  if (FatError error = Get(cluster, old); error != FatError::kNone) return error;
  allocation_change_ += (old == 0 && value != 0) - (old != 0 && value == 0);
  const unsigned width =
      layout_.type == FatType::kFat12 ? 0 : layout_.type == FatType::kFat16 ? 2 : 4;
  const std::uint64_t offset = width == 0 ? cluster + cluster / 2 : std::uint64_t{cluster} * width;
  std::uint32_t bits = value;
  std::uint32_t keep = 0;
  if (width == 0) {
    bits = cluster % 2 ? value << 4 : value & 0xFFF;
    keep = cluster % 2 ? 0x000F : 0xF000;
  } else if (width == 4) {
    keep = 0xF0000000;  // the top four bits are reserved and kept
  }
  const unsigned bytes = width == 0 ? 2 : width;
  for (unsigned i = 0; i < bytes; ++i) {
    unsigned char* byte = nullptr;
    if (FatError error = ByteAt(offset + i, byte, true); error != FatError::kNone) return error;
    const unsigned kept = (keep >> (8 * i)) & 0xFF;
    *byte = static_cast<unsigned char>((*byte & kept) | ((bits >> (8 * i)) & ~kept & 0xFF));
  }
  return FatError::kNone;
}

FatError FatTable::FindFree(std::uint32_t from, std::uint32_t& found) {
  found = 0;
  const std::uint32_t first = 2;
  const std::uint32_t last = layout_.cluster_count + 1;
  if (from < first || from > last) from = first;
  for (std::uint32_t step = 0; step < layout_.cluster_count; ++step) {
    const std::uint32_t cluster = first + (from - first + step) % layout_.cluster_count;
    std::uint32_t value = 0;
    if (FatError error = Get(cluster, value); error != FatError::kNone) return error;
    if (value == 0) {
      found = cluster;
      return FatError::kNone;
    }
  }
  return FatError::kNoRoom;
}

FatError FatTable::Flush() {
  for (std::uint32_t copy = 0; copy < layout_.fat_count; ++copy) {
    for (auto& [index, sector] : sectors_) {
      if (!sector.dirty) continue;
      const std::uint64_t at = layout_.fat_offset(copy) + std::uint64_t{index} * layout_.bytes_per_sector;
      if (!file_.WriteAt(at, sector.bytes.data(), sector.bytes.size())) return FatError::kIo;
    }
  }
  for (auto& [index, sector] : sectors_) sector.dirty = false;
  dirty_count_ = 0;
  allocation_change_ = 0;
  return FatError::kNone;
}

void FatTable::Forget() {
  if (dirty_count_ == 0) sectors_.clear();
}

}  // namespace fatfs
