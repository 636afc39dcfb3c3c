#include "fatfs/boot_sector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fat_test_images.h"

namespace fatfs {
namespace {

using fat_test_images::Fat16Bpb;
using fat_test_images::Fat32Bpb;
using fat_test_images::FloppyBpb;
using fat_test_images::Format;

template <typename Change>
Bpb With(Bpb bpb, Change change) {
  change(bpb);
  return bpb;
}

BootSector Parse(const Bpb& bpb) {
  std::vector<char> sector(kBootSectorBytes, 0);
  fat_test_images::PutBootSector(sector, 0, bpb);
  return ParseBootSector(reinterpret_cast<const unsigned char*>(sector.data()));
}

struct ValidCase {
  const char* name;
  Bpb bpb;
  FatType type;
  std::uint32_t clusters;
};

TEST(BootSectorTest, DecidesTheFatTypeByTheClusterCountAlone) {
  const ValidCase cases[] = {
      {"1.44 MB floppy", FloppyBpb(Format(1440)), FatType::kFat12, 2847},
      {"the most clusters of FAT12", Fat16Bpb(4084), FatType::kFat12, 4084},
      {"the fewest clusters of FAT16", Fat16Bpb(4085), FatType::kFat16, 4085},
      {"the most clusters of FAT16", Fat16Bpb(65524), FatType::kFat16, 65524},
      {"the fewest clusters of FAT32", Fat32Bpb(65525), FatType::kFat32, 65525},
      {"a 16-bit size wins over the 32-bit one",
       With(FloppyBpb(Format(720)), [](Bpb& b) { b.total_sectors_32 = 0x7FFFFFFF; }),
       FatType::kFat12, 713},
      {"a FAT larger than it needs be",
       With(Fat16Bpb(5000),
            [](Bpb& b) {
              b.sectors_per_fat_16 += 10;
              b.total_sectors_16 += 20;
            }),
       FatType::kFat16, 5000},
  };
  for (const ValidCase& c : cases) {
    SCOPED_TRACE(c.name);
    BootSector boot = Parse(c.bpb);
    ASSERT_TRUE(boot.valid) << boot.problem;
    EXPECT_EQ(boot.layout.type, c.type);
    EXPECT_EQ(boot.layout.cluster_count, c.clusters);
  }
}

TEST(BootSectorTest, TakesFat32sRootClusterAndFsinfoSector) {
  BootSector boot = Parse(With(Fat32Bpb(100000), [](Bpb& b) { b.root_cluster = 7; }));
  ASSERT_TRUE(boot.valid) << boot.problem;
  EXPECT_EQ(boot.layout.root_cluster, 7u);
  EXPECT_EQ(boot.layout.fsinfo_sector, 1u);
  EXPECT_EQ(boot.layout.root_entries, 0u);
  EXPECT_EQ(boot.layout.sectors_per_fat, Fat32Bpb(100000).sectors_per_fat_32);

  // FFFF, like 0, says there is no FSInfo sector.
  boot = Parse(With(Fat32Bpb(100000), [](Bpb& b) { b.fsinfo_sector = 0xFFFF; }));
  ASSERT_TRUE(boot.valid) << boot.problem;
  EXPECT_EQ(boot.layout.fsinfo_sector, 0u);
}

struct DamagedCase {
  const char* name;
  Bpb bpb;
  const char* problem;
};

TEST(BootSectorTest, RefusesImpossibleFieldsAndSaysWhichOne) {
  const Bpb floppy = FloppyBpb(Format(1440));
  const DamagedCase cases[] = {
      {"sector size", With(floppy, [](Bpb& b) { b.bytes_per_sector = 700; }),
       "700 bytes per sector"},
      {"small sector", With(floppy, [](Bpb& b) { b.bytes_per_sector = 256; }),
       "256 bytes per sector"},
      {"cluster", With(floppy, [](Bpb& b) { b.sectors_per_cluster = 3; }), "3 sectors per cluster"},
      {"no cluster", With(floppy, [](Bpb& b) { b.sectors_per_cluster = 0; }),
       "0 sectors per cluster"},
      {"huge cluster",
       With(floppy,
            [](Bpb& b) {
              b.bytes_per_sector = 4096;
              b.sectors_per_cluster = 32;
            }),
       "131072-byte clusters"},
      {"reserved", With(floppy, [](Bpb& b) { b.reserved_sectors = 0; }), "no reserved sector"},
      {"no FAT", With(floppy, [](Bpb& b) { b.fat_count = 0; }), "0 FATs"},
      {"three FATs", With(floppy, [](Bpb& b) { b.fat_count = 3; }), "3 FATs"},
      {"media", With(floppy, [](Bpb& b) { b.media = 0x12; }), "media byte 0x12"},
      {"no size", With(floppy, [](Bpb& b) { b.total_sectors_16 = 0; }), "a size of 0 sectors"},
      {"no FAT size", With(floppy, [](Bpb& b) { b.sectors_per_fat_16 = 0; }), "a FAT of 0 sectors"},
      {"no room", With(floppy, [](Bpb& b) { b.total_sectors_16 = 33; }), "no room for data"},
      {"FAT too small", With(floppy, [](Bpb& b) { b.sectors_per_fat_16 = 8; }),
       "a FAT of 8 sectors, too small for its 2849 clusters"},
      {"no root folder", With(floppy, [](Bpb& b) { b.root_entries = 0; }),
       "no root folder entries"},
      {"FAT32 with a fixed root", With(Fat32Bpb(70000), [](Bpb& b) { b.root_entries = 512; }),
       "a fixed root folder"},
      {"FAT32 with a 16-bit FAT size",
       With(Fat32Bpb(70000), [](Bpb& b) { b.sectors_per_fat_16 = b.sectors_per_fat_32; }),
       "a FAT12 or FAT16 FAT size with 70000 clusters"},
      {"FAT32 fields with few clusters", Fat32Bpb(1000),
       "a FAT32 FAT size with only 1000 clusters"},
      {"too many clusters", Fat32Bpb(0x10000000), "more than FAT32 allows"},
      {"root cluster 0", With(Fat32Bpb(70000), [](Bpb& b) { b.root_cluster = 0; }),
       "root folder cluster 0 outside"},
      {"root cluster past the end", With(Fat32Bpb(70000), [](Bpb& b) { b.root_cluster = 70002; }),
       "root folder cluster 70002 outside"},
      {"FSInfo", With(Fat32Bpb(70000), [](Bpb& b) { b.fsinfo_sector = 32; }),
       "FSInfo sector 32 outside"},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    BootSector boot = Parse(c.bpb);
    EXPECT_FALSE(boot.valid);
    EXPECT_NE(boot.problem.find(c.problem), std::string::npos) << boot.problem;
  }
}

TEST(BootSectorTest, WantsAJumpAtTheStartButNotTheSignature) {
  std::vector<char> sector(kBootSectorBytes, 0);
  fat_test_images::PutBootSector(sector, 0, FloppyBpb(Format(360)));
  sector[510] = sector[511] = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(sector.data());
  EXPECT_TRUE(ParseBootSector(bytes).valid);
  sector[0] = static_cast<char>(0xE9);
  EXPECT_TRUE(ParseBootSector(bytes).valid);
  sector[0] = static_cast<char>(0xFA);
  EXPECT_FALSE(ParseBootSector(bytes).valid);
}

}  // namespace
}  // namespace fatfs
