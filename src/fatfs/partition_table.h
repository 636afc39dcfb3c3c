#ifndef STARTWRIGHT_FATFS_PARTITION_TABLE_H_
#define STARTWRIGHT_FATFS_PARTITION_TABLE_H_

#include <cstdint>

namespace fatfs {

// Partition tables count in sectors of this size, whatever a volume's own.
inline constexpr std::uint64_t kPartitionSectorBytes = 512;

struct PartitionEntry {
  std::uint8_t status = 0;  // 0x80 for the active partition, else 0
  std::uint8_t type = 0;    // 0 for an unused entry
  std::uint32_t first_sector = 0;
  std::uint32_t sector_count = 0;
};

struct PartitionTable {
  PartitionEntry entries[4];
};

// Reads the table of a master boot record. False when `sector` (512 bytes)
// holds none: no 55 AA signature, or an entry whose status is neither 00
// nor 80.
bool ReadPartitionTable(const unsigned char* sector, PartitionTable& table);

// No entry in use, as on a disk just given a table, or a boot sector whose
// code happens to leave those bytes 0.
bool IsEmpty(const PartitionTable& table);

// A GPT disk shows an MBR of one entry of type EE, so that older programs
// leave it alone.
bool HasGptGuard(const PartitionTable& table);

// The entry DOS makes drive C: the active one when its type is FAT, else
// the first FAT one in table order; extended and hidden types never. -1
// when there is none.
int DriveCEntry(const PartitionTable& table);

}  // namespace fatfs

#endif  // STARTWRIGHT_FATFS_PARTITION_TABLE_H_
