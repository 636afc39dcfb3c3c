#include "fatfs/image_recognition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fat_test_images.h"
#include "fatfs/memory_block_file.h"
#include "refusal_values.h"

namespace fatfs {

// A refusal as a failing test shows it, found by argument lookup.
void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << "{kind " << static_cast<int>(refusal.kind) << ", format "
       << static_cast<int>(refusal.format) << ", vhd " << static_cast<int>(refusal.vhd)
       << ", problem \"" << refusal.problem << "\", in_partition " << refusal.in_partition
       << ", volume_bytes " << refusal.volume_bytes << ", partition_bytes "
       << refusal.partition_bytes << ", needed_bytes " << refusal.needed_bytes << ", size "
       << refusal.size << "}";
}

namespace {

using fat_test_images::Fat16Bpb;
using fat_test_images::Fat32Bpb;
using fat_test_images::FloppyBpb;
using fat_test_images::Format;
using fat_test_images::PutBootSector;
using fat_test_images::PutPartition;
using fat_test_images::PutVhdFooter;
using fat_test_images::VolumeBytes;
using Image = std::vector<char>;
using namespace refusal_values;

constexpr std::uint32_t kFirstLba = 2048;
constexpr std::uint64_t kPartitionStart = std::uint64_t{kFirstLba} * 512;

Recognition Recognize(Image image) {
  MemoryBlockFile file(std::move(image));
  return RecognizeImage(file);
}

std::string Why(const Recognition& recognition) {
  return ::testing::PrintToString(recognition.refusal);
}

Image Volume(const Bpb& bpb) {
  Image image(VolumeBytes(bpb), 0);
  PutBootSector(image, 0, bpb);
  return image;
}

Image Floppy(std::uint32_t kilobytes) { return Volume(FloppyBpb(Format(kilobytes))); }

// A DOS 1 floppy: boot code but no BPB, and the FAT opening with the media
// byte and FF FF.
Image BpblessFloppy(const FloppyFormat& format) {
  Image image(format.image_bytes(), 0);
  const unsigned char code[] = {0xEB, 0x2F, 0x14, 0x00, 0x00, 0x00, 0x60, 0x00, 0x20, 0x37};
  std::memcpy(image.data(), code, sizeof code);
  image[512] = static_cast<char>(format.media);
  image[513] = image[514] = static_cast<char>(0xFF);
  return image;
}

// A hard disk whose first partition, of `type`, holds the volume `bpb`.
Image Partitioned(const Bpb& bpb, std::uint8_t type, std::uint8_t status = 0x80) {
  Image image(kPartitionStart + VolumeBytes(bpb), 0);
  PutPartition(image, 0, status, type, kFirstLba,
               static_cast<std::uint32_t>(VolumeBytes(bpb) / 512));
  PutBootSector(image, kPartitionStart, bpb);
  return image;
}

Image WithPartition(Image image, int index, std::uint8_t status, std::uint8_t type,
                    std::uint32_t first, std::uint32_t count) {
  PutPartition(image, index, status, type, first, count);
  return image;
}

Image FixedVhd(Image raw) {
  std::uint64_t footer = raw.size();
  raw.resize(footer + 512, 0);
  PutVhdFooter(raw, footer, 2);
  return raw;
}

// A dynamic or differencing VHD: the footer's copy, a header, a table and
// the footer.
Image BlockVhd(std::uint32_t disk_type, bool copy_at_start = true) {
  Image image(4 * 512, 0);
  if (copy_at_start) PutVhdFooter(image, 0, disk_type);
  std::memcpy(image.data() + 512, "cxsparse", 8);
  PutVhdFooter(image, image.size() - 512, disk_type);
  return image;
}

Image Starting(const std::string& magic, std::uint64_t size = 65536, std::uint64_t at = 0) {
  Image image(size, 0);
  std::memcpy(image.data() + at, magic.data(), magic.size());
  return image;
}

Image Resized(Image image, std::uint64_t size) {
  image.resize(size, 0);
  return image;
}

template <typename Change>
Bpb With(Bpb bpb, Change change) {
  change(bpb);
  return bpb;
}

TEST(ImageRecognitionTest, FindsEveryStandardFloppyByItsBpbAndWithoutOne) {
  for (const FloppyFormat& format : StandardFloppyFormats()) {
    SCOPED_TRACE(format.name);
    Recognition with_bpb = Recognize(Volume(FloppyBpb(format)));
    ASSERT_TRUE(with_bpb.found) << Why(with_bpb);
    Recognition without = Recognize(BpblessFloppy(format));
    ASSERT_TRUE(without.found) << Why(without);
    for (const VolumeLayout& layout : {with_bpb.layout, without.layout}) {
      EXPECT_EQ(layout.type, FatType::kFat12);
      EXPECT_EQ(layout.volume_offset, 0u);
      EXPECT_EQ(layout.total_sectors, format.total_sectors());
      EXPECT_EQ(layout.root_entries, format.root_entries);
      EXPECT_EQ(layout.sectors_per_fat, format.sectors_per_fat);
      EXPECT_EQ(layout.cluster_bytes(), 512u * format.sectors_per_cluster);
      EXPECT_EQ(layout.media, format.media);
    }
    EXPECT_EQ(without.layout.cluster_count, with_bpb.layout.cluster_count);
  }
}

struct FoundCase {
  const char* name;
  std::function<Image()> make;
  FatType type;
  std::uint32_t clusters;
  std::uint64_t volume_offset;
};

TEST(ImageRecognitionTest, FindsTheVolumeAndWhereItLies) {
  const FoundCase cases[] = {
      {"a floppy without the boot signature",
       [] {
         Image image = Floppy(1440);
         image[510] = image[511] = 0;
         return image;
       },
       FatType::kFat12, 2847, 0},
      {"a FAT16 superfloppy", [] { return Volume(Fat16Bpb(30000)); }, FatType::kFat16, 30000, 0},
      {"a FAT32 superfloppy", [] { return Volume(Fat32Bpb(70000)); }, FatType::kFat32, 70000, 0},
      {"a superfloppy whose table bytes look like a partition table",
       [] { return WithPartition(Volume(Fat16Bpb(9000)), 0, 0x80, 0x06, 1, 100); }, FatType::kFat16,
       9000, 0},
      {"an image without the sectors past its last cluster",
       [] {
         Bpb bpb = With(Fat16Bpb(5000), [](Bpb& b) { b.total_sectors_16 += 3; });
         return Resized(Volume(bpb), VolumeBytes(bpb) - 3 * 512);
       },
       FatType::kFat16, 5000, 0},
      {"an active FAT16 partition", [] { return Partitioned(Fat16Bpb(20000), 0x06); },
       FatType::kFat16, 20000, kPartitionStart},
      {"a FAT12 partition on a hard disk", [] { return Partitioned(Fat16Bpb(2000), 0x01, 0x00); },
       FatType::kFat12, 2000, kPartitionStart},
      {"a FAT32 partition after an active non-FAT one",
       [] {
         Image image = Partitioned(Fat32Bpb(70000), 0x0C, 0x00);
         return WithPartition(image, 1, 0x80, 0x07, 1, 2047);
       },
       FatType::kFat32, 70000, kPartitionStart},
      {"a fixed VHD of a floppy", [] { return FixedVhd(Floppy(720)); }, FatType::kFat12, 713, 0},
      {"a fixed VHD of a hard disk", [] { return FixedVhd(Partitioned(Fat16Bpb(9000), 0x0E)); },
       FatType::kFat16, 9000, kPartitionStart},
  };
  for (const FoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    Recognition recognition = Recognize(c.make());
    ASSERT_TRUE(recognition.found) << Why(recognition);
    EXPECT_EQ(recognition.layout.type, c.type);
    EXPECT_EQ(recognition.layout.cluster_count, c.clusters);
    EXPECT_EQ(recognition.layout.volume_offset, c.volume_offset);
  }
}

struct RefusedCase {
  const char* name;
  std::function<Image()> make;
  Refusal refusal;
};

TEST(ImageRecognitionTest, RefusesWhatCannotBeADriveAndSaysWhatItIs) {
  const Bpb partitioned = Fat16Bpb(9000);
  const RefusedCase cases[] = {
      {"qcow2", [] { return Starting("QFI\xfb"); },
       OfFormat(RefusalKind::kConvertible, ForeignFormat::kQcow2)},
      {"VMDK", [] { return Starting("KDMV"); },
       OfFormat(RefusalKind::kConvertible, ForeignFormat::kVmdk)},
      {"VMDK descriptor", [] { return Starting("# Disk DescriptorFile\n"); },
       OfFormat(RefusalKind::kConvertible, ForeignFormat::kVmdk)},
      {"VDI", [] { return Starting("\x7f\x10\xda\xbe", 65536, 0x40); },
       OfFormat(RefusalKind::kConvertible, ForeignFormat::kVdi)},
      {"VHDX", [] { return Starting("vhdxfile"); },
       OfFormat(RefusalKind::kConvertible, ForeignFormat::kVhdx)},
      {"86F", [] { return Starting("86BF"); },
       OfFormat(RefusalKind::kFloppyRecord, ForeignFormat::k86f)},
      {"ImageDisk", [] { return Starting("IMD 1.18: "); },
       OfFormat(RefusalKind::kFloppyRecord, ForeignFormat::kImageDisk)},
      {"Teledisk", [] { return Starting(std::string("TD\0", 3)); },
       OfFormat(RefusalKind::kFloppyRecord, ForeignFormat::kTeledisk)},
      {"compressed Teledisk", [] { return Starting(std::string("td\0", 3)); },
       OfFormat(RefusalKind::kFloppyRecord, ForeignFormat::kTeledisk)},
      {"dynamic VHD", [] { return BlockVhd(3); }, Vhd(VhdKind::kDynamic)},
      {"dynamic VHD by its footer alone", [] { return BlockVhd(3, false); },
       Vhd(VhdKind::kDynamic)},
      {"dynamic VHD cut short", [] { return Resized(BlockVhd(3), 1024); }, Vhd(VhdKind::kDynamic)},
      {"differencing VHD", [] { return BlockVhd(4); }, Vhd(VhdKind::kDifferencing)},
      {"VHD of another type", [] { return BlockVhd(5); }, Vhd(VhdKind::kOther)},
      {"NTFS", [] { return Starting("\xeb\x52\x90NTFS    "); },
       OfFormat(RefusalKind::kNotFat, ForeignFormat::kNtfs)},
      {"exFAT",
       [] {
         return Starting(
             "\xeb\x76\x90"
             "EXFAT   ");
       },
       OfFormat(RefusalKind::kNotFat, ForeignFormat::kExfat)},
      {"GPT", [] { return WithPartition(Image(65536, 0), 0, 0x00, 0xEE, 1, 127); },
       Refused(RefusalKind::kGpt)},
      {"hybrid GPT",
       [] { return WithPartition(Partitioned(Fat16Bpb(5000), 0x06), 1, 0x00, 0xEE, 1, 2047); },
       Refused(RefusalKind::kGpt)},
      {"no FAT partition", [] { return WithPartition(Image(65536, 0), 0, 0x80, 0x07, 1, 127); },
       Refused(RefusalKind::kNoFatPartition)},
      {"FAT only in an extended partition",
       [] { return WithPartition(Partitioned(Fat16Bpb(5000), 0x05), 1, 0x00, 0x16, 1, 2047); },
       Refused(RefusalKind::kNoFatPartition)},
      {"an empty partition table", [] { return WithPartition(Image(65536, 0), 0, 0, 0, 0, 0); },
       Refused(RefusalKind::kNoFatPartition)},
      {"damaged BPB",
       [] {
         return Volume(With(FloppyBpb(Format(1440)), [](Bpb& b) { b.sectors_per_cluster = 3; }));
       },
       Damaged("3 sectors per cluster", false)},
      {"no BPB and a FAT that does not open with FF FF",
       [] {
         Image image = BpblessFloppy(Format(1440));
         image[514] = 0;
         return image;
       },
       Damaged("0 bytes per sector", false)},
      {"no BPB on a floppy of no standard size",
       [] { return Resized(BpblessFloppy(Format(1440)), 1474560 + 512); },
       Damaged("0 bytes per sector", false)},
      {"a floppy a sector short", [] { return Resized(Floppy(1440), 1474560 - 512); },
       Truncated(1474560, 1474048)},
      {"a fixed VHD of a floppy a sector short",
       [] { return FixedVhd(Resized(Floppy(1440), 1474560 - 512)); }, Truncated(1474560, 1474048)},
      {"a hard disk cut inside its partition",
       [] {
         Image image = Partitioned(Fat16Bpb(9000), 0x06);
         return Resized(image, image.size() - 4 * 512);
       },
       Truncated(kPartitionStart + VolumeBytes(partitioned),
                 kPartitionStart + VolumeBytes(partitioned) - 4 * 512)},
      {"a hard disk cut before its partition",
       [] { return Resized(Partitioned(Fat16Bpb(9000), 0x06), kPartitionStart); },
       Truncated(1049088, 1048576)},
      {"a volume larger than its partition",
       [] {
         Image image = Partitioned(Fat16Bpb(9000), 0x06);
         return WithPartition(image, 0, 0x80, 0x06, kFirstLba, 1000);
       },
       Overflowing(VolumeBytes(partitioned), 1000 * 512)},
      {"a partition with no boot sector",
       [] {
         return WithPartition(Image(kPartitionStart + 65536, 0), 0, 0x80, 0x06, kFirstLba, 128);
       },
       Damaged("no jump to boot code at its start", true)},
      {"blank", [] { return Image(1474560, 0); }, Refused(RefusalKind::kBlank)},
      {"CD",
       [] {
         return Starting(
             "\x01"
             "CD001\x01",
             65536, 16 * 2048);
       },
       OfFormat(RefusalKind::kNotFat, ForeignFormat::kCd)},
      {"a signature on a sector that is nothing else",
       [] {
         Image image = Starting("\xfa\x33\xc0", 65536);
         image[446] = 0x12;
         image[510] = 0x55;
         image[511] = static_cast<char>(0xAA);
         return image;
       },
       Refused(RefusalKind::kUnknown)},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Recognition recognition = Recognize(c.make());
    EXPECT_FALSE(recognition.found);
    EXPECT_EQ(recognition.refusal, c.refusal);
  }
}

// A file that holds nothing of a disk image is refused as such, with its
// size: the caller says so with the drive it was given for, and judges by
// that size and the file's name whether an image was meant.
TEST(ImageRecognitionTest, AFileThatIsNoImageIsRefusedWithItsSize) {
  struct Case {
    const char* what;
    Image image;
  };
  const std::string text = "REM my notes\r\nPATH C:\\DOS\r\n";
  const Case cases[] = {
      {"a machine's start-up file", Starting(text, 131)},
      {"text of a sector or more", Starting("Dear diary, today I made a floppy", 4096)},
      {"text of some sectors", Starting(text, 4096)},
      {"a tiny file", Image(100, 0)},
      {"an empty file", Image()},
      {"text of a floppy's size", Starting(text, 1474560)},
      {"text of two cylinders of 16 heads", Starting(text, 2 * 16 * 63 * 512)},
      {"text a byte past a floppy's size", Starting(text, 1474561)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recognition recognition = Recognize(c.image);
    EXPECT_FALSE(recognition.found);
    EXPECT_EQ(recognition.refusal, NotAnImage(c.image.size()));
  }
  // An image with a boot signature is still some disk image: an empty
  // partition table.
  Image signed_sector = Starting(text, 65536);
  signed_sector[510] = 0x55;
  signed_sector[511] = static_cast<char>(0xAA);
  EXPECT_EQ(Recognize(signed_sector).refusal, Refused(RefusalKind::kNoFatPartition));
}

// Whether an image was plausibly meant, by the file's size or its name.
TEST(ImageRecognitionTest, TellsAFilePlausiblyMeantAsAnImage) {
  struct Case {
    const char* what;
    std::uint64_t size;
    const char* name;
    bool plausible;
  };
  const Case cases[] = {
      {"a machine's start-up file", 131, "AUTOEXEC.BAT", false},
      {"an empty file", 0, "AUTOEXEC.BAT", false},
      {"an empty image", 0, "boot.img", true},
      {"an image's name in upper case", 0, "BOOT.IMA", true},
      {"a floppy's name in mixed case", 131, "a.Flp", true},
      {"a disk's name", 4096, "disk.DSK", true},
      {"a VHD's name", 4096, "old/game.vhd", true},
      {"a floppy's size", 1474560, "notes.txt", true},
      {"DMF's size", 1720320, "notes", true},
      {"two cylinders of 16 heads", 2 * 16 * 63 * 512, "hd.raw", true},
      {"a cylinder of 255 heads", 255 * 63 * 512, "hd.raw", true},
      {"a byte past a floppy's size", 1474561, "notes.txt", false},
      {"an image's extension on its folder", 4096, "disks.img/notes", false},
      {"an image's name without the dot", 4096, "notesimg", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlausiblyAnImage(c.size, c.name), c.plausible) << c.what;
  }
}

TEST(ImageRecognitionTest, SaysSoWhenTheImageCannotBeRead) {
  for (int failing_read : {1, 2}) {
    SCOPED_TRACE(failing_read);
    MemoryBlockFile file(Floppy(1440));
    file.FailNthRead(failing_read);
    Recognition recognition = RecognizeImage(file);
    EXPECT_FALSE(recognition.found);
    EXPECT_EQ(recognition.refusal, Refused(RefusalKind::kUnreadable));
  }
}

// A 2 GB hard disk whose sectors are all 0 but those written; it counts
// the bytes read.
class SparseDisk : public BlockFile {
 public:
  std::uint64_t Size() const override { return std::uint64_t{2} << 30; }
  bool ReadAt(std::uint64_t offset, char* data, std::size_t size) override {
    if (offset > Size() || size > Size() - offset) return false;
    bytes_read += size;
    for (std::size_t i = 0; i < size; ++i) {
      auto at = sectors.find((offset + i) / 512);
      data[i] = at == sectors.end() ? 0 : at->second[(offset + i) % 512];
    }
    return true;
  }
  bool WriteAt(std::uint64_t, const char*, std::size_t) override { return false; }
  bool Commit() override { return true; }

  std::map<std::uint64_t, Image> sectors;
  std::uint64_t bytes_read = 0;
};

TEST(ImageRecognitionTest, ReadsAFewSectorsOfALargeImage) {
  SparseDisk disk;
  std::uint32_t sectors = static_cast<std::uint32_t>(disk.Size() / 512) - kFirstLba;
  Bpb bpb = Fat32Bpb(0);
  bpb.sectors_per_cluster = 8;
  bpb.sectors_per_fat_32 = 4096;
  bpb.total_sectors_32 = sectors;
  Image mbr(512, 0), boot(512, 0);
  PutPartition(mbr, 0, 0x80, 0x0C, kFirstLba, sectors);
  PutBootSector(boot, 0, bpb);
  disk.sectors[0] = mbr;
  disk.sectors[kFirstLba] = boot;

  Recognition recognition = RecognizeImage(disk);
  ASSERT_TRUE(recognition.found) << Why(recognition);
  EXPECT_EQ(recognition.layout.type, FatType::kFat32);
  EXPECT_EQ(recognition.layout.volume_offset, kPartitionStart);
  EXPECT_LE(disk.bytes_read, 4u * 512);
}

}  // namespace
}  // namespace fatfs
