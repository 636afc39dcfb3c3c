#include "fatfs/partition_table.h"

#include "fatfs/byte_order.h"

namespace fatfs {
namespace {

constexpr int kTableOffset = 446;

// The types DOS gives a drive letter: FAT12, FAT16 (below and above 32 MB,
// and by LBA), FAT32 (by CHS and by LBA). Hidden copies (11, 14, 16, 1B,
// 1C, 1E) and extended partitions (05, 0F, 85) are not among them.
bool IsFatType(std::uint8_t type) {
  switch (type) {
    case 0x01: case 0x04: case 0x06: case 0x0E: case 0x0B: case 0x0C:
      return true;
    default:
      return false;
  }
}

bool Usable(const PartitionEntry& entry) {
  return IsFatType(entry.type) && entry.first_sector != 0 && entry.sector_count != 0;
}

}  // namespace

bool ReadPartitionTable(const unsigned char* sector, PartitionTable& table) {
  if (sector[510] != 0x55 || sector[511] != 0xAA) return false;
  for (int i = 0; i < 4; ++i) {
    const unsigned char* at = sector + kTableOffset + 16 * i;
    PartitionEntry& entry = table.entries[i];
    entry.status = at[0];
    entry.type = at[4];
    entry.first_sector = Le32(at + 8);
    entry.sector_count = Le32(at + 12);
    if (entry.status != 0x00 && entry.status != 0x80) return false;
  }
  return true;
}

bool IsEmpty(const PartitionTable& table) {
  for (const PartitionEntry& entry : table.entries) {
    if (entry.type != 0) return false;
  }
  return true;
}

bool HasGptGuard(const PartitionTable& table) {
  for (const PartitionEntry& entry : table.entries) {
    if (entry.type == 0xEE) return true;
  }
  return false;
}

int DriveCEntry(const PartitionTable& table) {
  for (int i = 0; i < 4; ++i) {
    if (table.entries[i].status == 0x80 && Usable(table.entries[i])) return i;
  }
  for (int i = 0; i < 4; ++i) {
    if (Usable(table.entries[i])) return i;
  }
  return -1;
}

}  // namespace fatfs
