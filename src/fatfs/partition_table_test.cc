#include "fatfs/partition_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "fat_test_images.h"

namespace fatfs {
namespace {

struct Entry {
  std::uint8_t status;
  std::uint8_t type;
};

struct DriveCCase {
  const char* name;
  Entry entries[4];
  int drive_c;
};

PartitionTable Table(const Entry (&entries)[4]) {
  std::vector<char> sector(512, 0);
  for (int i = 0; i < 4; ++i) {
    std::uint32_t count = entries[i].type == 0 ? 0 : 1000;
    fat_test_images::PutPartition(sector, i, entries[i].status, entries[i].type, 63 + 1000 * i,
                                  count);
  }
  PartitionTable table;
  EXPECT_TRUE(ReadPartitionTable(reinterpret_cast<const unsigned char*>(sector.data()), table));
  return table;
}

TEST(PartitionTableTest, ChoosesThePartitionDosMakesDriveC) {
  const DriveCCase cases[] = {
      {"the only one", {{0x00, 0x06}, {}, {}, {}}, 0},
      {"the active FAT one", {{0x00, 0x06}, {0x00, 0x0B}, {0x80, 0x0C}, {}}, 2},
      {"the first FAT one when the active one is not FAT",
       {{0x80, 0x07}, {0x00, 0x83}, {0x00, 0x0E}, {0x00, 0x04}}, 2},
      {"FAT12", {{0x00, 0x05}, {0x00, 0x01}, {}, {}}, 1},
      {"hidden ones are skipped",
       {{0x80, 0x16}, {0x00, 0x11}, {0x00, 0x1B}, {0x00, 0x06}}, 3},
      {"other hidden ones", {{0x00, 0x14}, {0x00, 0x1C}, {0x00, 0x1E}, {}}, -1},
      {"extended ones never", {{0x80, 0x05}, {0x00, 0x0F}, {0x00, 0x85}, {}}, -1},
      {"an empty table", {{}, {}, {}, {}}, -1},
  };
  for (const DriveCCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DriveCEntry(Table(c.entries)), c.drive_c);
  }
}

TEST(PartitionTableTest, SkipsAFatEntryThatHoldsNoSectors) {
  std::vector<char> sector(512, 0);
  fat_test_images::PutPartition(sector, 0, 0x80, 0x06, 63, 0);
  fat_test_images::PutPartition(sector, 1, 0x00, 0x06, 0, 1000);
  fat_test_images::PutPartition(sector, 2, 0x00, 0x06, 2048, 1000);
  PartitionTable table;
  ASSERT_TRUE(ReadPartitionTable(reinterpret_cast<const unsigned char*>(sector.data()), table));
  EXPECT_EQ(DriveCEntry(table), 2);
  EXPECT_EQ(table.entries[2].first_sector, 2048u);
  EXPECT_EQ(table.entries[2].sector_count, 1000u);
}

TEST(PartitionTableTest, IsNoTableWithoutTheSignatureOrWithAStrangeStatus) {
  std::vector<char> sector(512, 0);
  fat_test_images::PutPartition(sector, 0, 0x80, 0x06, 63, 1000);
  const auto* bytes = reinterpret_cast<const unsigned char*>(sector.data());
  PartitionTable table;
  EXPECT_TRUE(ReadPartitionTable(bytes, table));
  EXPECT_FALSE(IsEmpty(table));
  sector[446 + 16 * 3] = 0x01;
  EXPECT_FALSE(ReadPartitionTable(bytes, table));
  sector[446 + 16 * 3] = 0x00;
  sector[511] = 0;
  EXPECT_FALSE(ReadPartitionTable(bytes, table));
}

TEST(PartitionTableTest, SeesTheGuardOfAGptDisk) {
  EXPECT_TRUE(HasGptGuard(Table({{0x00, 0xEE}, {}, {}, {}})));
  EXPECT_TRUE(HasGptGuard(Table({{0x00, 0x06}, {0x00, 0xEE}, {}, {}})));
  EXPECT_FALSE(HasGptGuard(Table({{0x00, 0x06}, {0x00, 0x0C}, {}, {}})));
}

}  // namespace
}  // namespace fatfs
