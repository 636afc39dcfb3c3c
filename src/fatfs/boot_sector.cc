#include "fatfs/boot_sector.h"

#include "fatfs/byte_order.h"
#include "textio/number_text.h"

namespace fatfs {
namespace {

// Cluster numbers above this are the FAT's end and bad-cluster marks.
constexpr std::uint64_t kMostFat32Clusters = 0x0FFFFFF5;
// No FAT driver takes a cluster larger than this.
constexpr std::uint32_t kLargestCluster = 65536;

bool PowerOfTwoIn(std::uint32_t value, std::uint32_t low, std::uint32_t high) {
  return value >= low && value <= high && (value & (value - 1)) == 0;
}

std::string HexByte(std::uint8_t value) {
  const char* digits = "0123456789ABCDEF";
  return std::string("0x") + digits[value >> 4] + digits[value & 15];
}

// The fields that are wrong whatever the rest of the BPB says.
std::string FieldProblem(const Bpb& bpb) {
  if (!PowerOfTwoIn(bpb.bytes_per_sector, 512, 4096))
    return textio::Decimal(bpb.bytes_per_sector) + " bytes per sector";
  if (!PowerOfTwoIn(bpb.sectors_per_cluster, 1, 128))
    return textio::Decimal(bpb.sectors_per_cluster) + " sectors per cluster";
  if (bpb.bytes_per_sector * bpb.sectors_per_cluster > kLargestCluster)
    return textio::Decimal(bpb.bytes_per_sector * bpb.sectors_per_cluster) + "-byte clusters";
  if (bpb.reserved_sectors == 0) return "no reserved sector";
  if (bpb.fat_count == 0 || bpb.fat_count > 2) return textio::Decimal(bpb.fat_count) + " FATs";
  // F0 and F8 to FF are the media bytes DOS ever wrote.
  if (bpb.media != 0xF0 && bpb.media < 0xF8) return "media byte " + HexByte(bpb.media);
  if (bpb.total_sectors_16 == 0 && bpb.total_sectors_32 == 0) return "a size of 0 sectors";
  if (bpb.sectors_per_fat_16 == 0 && bpb.sectors_per_fat_32 == 0) return "a FAT of 0 sectors";
  return "";
}

// The root cluster and the FSInfo sector, which only FAT32 has.
std::string Fat32Problem(const Bpb& bpb, VolumeLayout& layout) {
  if (bpb.root_cluster < 2 || bpb.root_cluster > layout.cluster_count + std::uint64_t{1})
    return "root folder cluster " + textio::Decimal(bpb.root_cluster) + " outside the volume";
  layout.root_cluster = bpb.root_cluster;
  // 0 and FFFF both say that there is no FSInfo sector.
  std::uint32_t fsinfo = bpb.fsinfo_sector == 0xFFFF ? 0 : bpb.fsinfo_sector;
  if (fsinfo >= layout.reserved_sectors)
    return "FSInfo sector " + textio::Decimal(fsinfo) + " outside the reserved sectors";
  layout.fsinfo_sector = fsinfo;
  return "";
}

std::uint64_t FatBytesNeeded(FatType type, std::uint64_t clusters) {
  std::uint64_t entries = clusters + 2;  // clusters 0 and 1 are the FAT's own marks
  switch (type) {
    case FatType::kFat12: return (entries * 3 + 1) / 2;
    case FatType::kFat16: return entries * 2;
    case FatType::kFat32: return entries * 4;
  }
  return 0;
}

// What is wrong with a FAT type decided by the cluster count, given the
// fields that only FAT32, or only FAT12 and FAT16, may use.
std::string TypeProblem(const VolumeLayout& layout, std::uint64_t clusters, bool fat32_fields) {
  std::string count = textio::Decimal(clusters) + " clusters";
  if (layout.type == FatType::kFat32) {
    if (layout.root_entries != 0) return "a fixed root folder with " + count + ", which are FAT32";
    if (!fat32_fields) return "a FAT12 or FAT16 FAT size with " + count + ", which are FAT32";
    if (clusters > kMostFat32Clusters) return count + ", more than FAT32 allows";
  } else {
    if (fat32_fields) return "a FAT32 FAT size with only " + count;
    if (layout.root_entries == 0) return "no root folder entries";
  }
  return "";
}

}  // namespace

bool StartsWithJump(const unsigned char* sector) {
  return sector[0] == 0xEB || sector[0] == 0xE9;
}

std::string SizeClusters(VolumeLayout& layout, bool fat32_fields) {
  std::uint64_t first_data = layout.first_data_sector();
  if (first_data >= layout.total_sectors) return "no room for data after its FATs and root folder";
  // Below total_sectors, so 32 bits hold it, and the division needs no
  // 64-bit run-time helper on DOS.
  std::uint32_t data_sectors = layout.total_sectors - static_cast<std::uint32_t>(first_data);
  std::uint64_t clusters = data_sectors / layout.sectors_per_cluster;
  if (clusters == 0) return "no room for one cluster";
  layout.type = clusters < 4085    ? FatType::kFat12
                : clusters < 65525 ? FatType::kFat16
                                   : FatType::kFat32;
  std::string problem = TypeProblem(layout, clusters, fat32_fields);
  if (!problem.empty()) return problem;
  if (FatBytesNeeded(layout.type, clusters) >
      std::uint64_t{layout.sectors_per_fat} * layout.bytes_per_sector)
    return "a FAT of " + textio::Decimal(layout.sectors_per_fat) + " sectors, too small for its " +
           textio::Decimal(clusters) + " clusters";
  layout.cluster_count = static_cast<std::uint32_t>(clusters);
  return "";
}

Bpb ReadBpb(const unsigned char* sector) {
  Bpb bpb;
  bpb.bytes_per_sector = Le16(sector + 0x0B);
  bpb.sectors_per_cluster = sector[0x0D];
  bpb.reserved_sectors = Le16(sector + 0x0E);
  bpb.fat_count = sector[0x10];
  bpb.root_entries = Le16(sector + 0x11);
  bpb.total_sectors_16 = Le16(sector + 0x13);
  bpb.media = sector[0x15];
  bpb.sectors_per_fat_16 = Le16(sector + 0x16);
  bpb.total_sectors_32 = Le32(sector + 0x20);
  bpb.sectors_per_fat_32 = Le32(sector + 0x24);
  bpb.root_cluster = Le32(sector + 0x2C);
  bpb.fsinfo_sector = Le16(sector + 0x30);
  return bpb;
}

BootSector CheckBpb(const Bpb& bpb) {
  BootSector result;
  result.problem = FieldProblem(bpb);
  if (!result.problem.empty()) return result;
  VolumeLayout& layout = result.layout;
  layout.bytes_per_sector = bpb.bytes_per_sector;
  layout.sectors_per_cluster = bpb.sectors_per_cluster;
  layout.reserved_sectors = bpb.reserved_sectors;
  layout.fat_count = bpb.fat_count;
  layout.root_entries = bpb.root_entries;
  layout.media = bpb.media;
  // The 16-bit fields rule where they are set; 0 there sends the reader to
  // the larger field, as DOS 4 and FAT32 made it.
  layout.total_sectors = bpb.total_sectors_16 != 0 ? bpb.total_sectors_16 : bpb.total_sectors_32;
  bool fat32_fields = bpb.sectors_per_fat_16 == 0;
  layout.sectors_per_fat = fat32_fields ? bpb.sectors_per_fat_32 : bpb.sectors_per_fat_16;
  result.problem = SizeClusters(layout, fat32_fields);
  if (result.problem.empty() && layout.type == FatType::kFat32)
    result.problem = Fat32Problem(bpb, layout);
  result.valid = result.problem.empty();
  return result;
}

BootSector ParseBootSector(const unsigned char* sector) {
  if (!StartsWithJump(sector)) {
    BootSector result;
    result.problem = "no jump to boot code at its start";
    return result;
  }
  return CheckBpb(ReadBpb(sector));
}

}  // namespace fatfs
