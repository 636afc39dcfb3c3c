/*
 * Checks the image reader against volumes built byte by byte, whose contents are known in advance.
 * VolumeWithFiles gives the tests the same two files on a chosen FAT type. One test reads them
 * back and expects no complaint, one damages a fresh volume per table row and looks for the
 * matching complaint, and one asks for the role of chosen sectors.
 */
#include "fat_image_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fat_volume_builder.h"
#include "fatfs/memory_block_file.h"

namespace fat_image_view {
namespace {

using fat_volume_builder::Image;
using fatfs::FatType;

// Slot 0 holds the one long-name part, slot 1 AUTOEXEC.BAT and slot 2 CONFIG.SYS. The tests below
// rely on these slot numbers.
Image VolumeWithFiles(FatType type) {
  Image image = fat_volume_builder::BlankOf(type);
  // Of several clusters, and with a long name.
  fat_volume_builder::AddFile(image, {"AUTOEXEC.BAT", std::string(3000, 'a'), 0x20, 0, "AutoExec.Bat"});
  fat_volume_builder::AddFile(image, {"CONFIG.SYS", "files=20\r\n", 0x23, 0x18, ""});
  return image;
}

TEST(FatImageView, ReadsEachFileAsItsUserKnowsIt) {
  // These two types cover both kinds of root: the fixed area and the cluster chain.
  for (FatType type : {FatType::kFat12, FatType::kFat32}) {
    const Image image = VolumeWithFiles(type);
    const Root root = ReadRoot(image.bytes, image.layout);
    // Stops the test here on a wrong count, before at() could throw for a missing name.
    ASSERT_EQ(root.files.size(), 2u);
    EXPECT_EQ(root.orphan_parts, 0);
    const RootFile& startup = root.files.at("AUTOEXEC.BAT");
    EXPECT_EQ(startup.long_name, "AutoExec.Bat");
    EXPECT_EQ(startup.contents, std::string(3000, 'a'));
    const RootFile& system = root.files.at("CONFIG.SYS");
    EXPECT_EQ(system.long_name, "");
    EXPECT_EQ(system.attributes, 0x23);
    EXPECT_EQ(system.case_bits, 0x18);
    EXPECT_EQ(system.contents, "files=20\r\n");
    // Seven bytes from offset 13 and four from offset 22.
    EXPECT_EQ(system.stamps.size(), 11u);
    fatfs::MemoryBlockFile file(image.bytes);
    EXPECT_EQ(Unclean(file, image.bytes, image.layout), "");
  }
}

struct Damage {
  const char* name;
  FatType type;
  std::function<void(Image&)> damage;
  const char* found;  // part of what Unclean says
};

const Damage kDamages[] = {
    {"a second table that differs", FatType::kFat12,
     [](Image& image) { image.bytes[image.layout.fat_offset(1) + 40] = 1; }, "FAT copy 2 differs"},
    {"a cluster in use that no entry reaches", FatType::kFat16,
     [](Image& image) {
       // An end mark makes a chain of one cluster. SetFatEntry writes it to each copy, so the
       // tables still agree.
       fat_volume_builder::SetFatEntry(image, fat_volume_builder::FirstFree(image), 0xFFFF);
     },
     "lost clusters"},
    {"a chain shorter than its file", FatType::kFat12,
     [](Image& image) {
       // Ends AUTOEXEC.BAT after its first cluster, too short for 3000 bytes.
       fat_volume_builder::SetFatEntry(image, fat_volume_builder::FirstClusterOf(image, 1), 0xFFF);
     },
     "CheckForWriting fails"},
    {"a long name whose entry was removed", FatType::kFat12,
     [](Image& image) {
       // 0xE5 marks the entry in slot 1 as deleted, while its long-name part stays in slot 0.
       image.bytes[fat_volume_builder::RootSlotOffsets(image)[1]] = static_cast<char>(0xE5);
     },
     "1 long-name parts name no entry"},
    {"a FAT32 free count that is off", FatType::kFat32,
     [](Image& image) { fat_volume_builder::MoveFsInfoFree(image, 1); }, "the FAT32 free count is"},
    {"an FSInfo sector torn", FatType::kFat32,
     [](Image& image) { image.bytes[fat_volume_builder::FsInfoOffset(image)] = 0; },
     "the FSInfo sector's signatures are not whole"},
};

TEST(FatImageView, TellsWhatIsWrongWithAVolume) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    Image image = VolumeWithFiles(damage.type);
    // The damage goes in before the file is made from the bytes, so both arguments of Unclean show
    // it.
    damage.damage(image);
    fatfs::MemoryBlockFile file(image.bytes);
    // Looks for a part of the text, since one damage may bring further findings.
    EXPECT_NE(Unclean(file, image.bytes, image.layout).find(damage.found), std::string::npos)
        << Unclean(file, image.bytes, image.layout);
  }
}

TEST(FatImageView, NamesTheStructureOfEachSector) {
  const Image image = VolumeWithFiles(FatType::kFat12);
  const fatfs::VolumeLayout& layout = image.layout;
  // The volume starts at the image's first sector, so sector numbers of the volume serve as those
  // of the image.
  const std::uint64_t data = layout.first_data_sector();
  const std::uint32_t first = fat_volume_builder::FirstClusterOf(image, 1);
  EXPECT_EQ(RoleOf(image.bytes, layout, 0).structure, "the boot sector");
  EXPECT_EQ(RoleOf(image.bytes, layout, layout.reserved_sectors + layout.sectors_per_fat).detail,
            "FAT copy 2, sector 0");
  EXPECT_EQ(RoleOf(image.bytes, layout, layout.root_offset() / 512).detail,
            "root folder sector 0 (slots 0-15: (long-name part) AUTOEXEC.BAT CONFIG.SYS)");
  EXPECT_EQ(RoleOf(image.bytes, layout, data + (first - 2) * layout.sectors_per_cluster).detail,
            "cluster " + std::to_string(first) + ": data of AUTOEXEC.BAT");
  // 100 sectors into the data area is well past the few clusters the two files take.
  EXPECT_EQ(RoleOf(image.bytes, layout, data + 100).structure, "a free cluster");

  const Image fat32 = VolumeWithFiles(FatType::kFat32);
  EXPECT_EQ(RoleOf(fat32.bytes, fat32.layout, fat32.layout.fsinfo_sector).structure,
            "the FSInfo sector");
  EXPECT_EQ(RoleOf(fat32.bytes, fat32.layout, fat32.layout.first_data_sector()).structure,
            "the root folder");
}

}  // namespace
}  // namespace fat_image_view
