#include "host/image_refusals.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "refusal_values.h"

namespace host {
namespace {

using fatfs::ForeignFormat;
using fatfs::Refusal;
using fatfs::RefusalKind;
using fatfs::VhdKind;
using namespace fatfs::refusal_values;

struct WordedCase {
  Refusal refusal;
  const char* what;
  const char* advice;
};

// Every refusal of an image named "disk.img", word for word: a refusal
// worded as another kind, or with another kind's facts, fails here.
TEST(ImageRefusalsTest, WordsEachRefusalWithItsFacts) {
  const std::string floppy = "mformat -f 1440 -C -i disk-floppy.img ::";
  const std::string convert = "convert it to a raw image first: qemu-img convert -O raw disk.img "
                              "disk-raw.img";
  const std::string record = "save it as a raw sector image first, or make a fresh floppy image: " +
                             floppy;
  const std::string not_fat = "use a FAT floppy or hard disk image, such as a fresh one: " + floppy;
  const std::string damaged = "check it with fsck.fat, or make a fresh floppy image: " + floppy;
  const std::string truncated = "copy the whole image again, or make a fresh floppy image: " +
                                floppy;
  const std::string partition = "give it a primary FAT partition, or use a floppy image: " + floppy;
  const WordedCase cases[] = {
      {Refused(RefusalKind::kUnreadable), "a file whose first sectors cannot be read",
       "check that the file and its disk are readable"},
      {OfFormat(RefusalKind::kConvertible, ForeignFormat::kQcow2), "a qcow2 disk image",
       convert.c_str()},
      {OfFormat(RefusalKind::kConvertible, ForeignFormat::kVmdk), "a VMDK disk image",
       convert.c_str()},
      {OfFormat(RefusalKind::kConvertible, ForeignFormat::kVdi), "a VDI disk image",
       convert.c_str()},
      {OfFormat(RefusalKind::kConvertible, ForeignFormat::kVhdx), "a VHDX disk image",
       convert.c_str()},
      {OfFormat(RefusalKind::kFloppyRecord, ForeignFormat::k86f), "an 86F floppy image",
       record.c_str()},
      {OfFormat(RefusalKind::kFloppyRecord, ForeignFormat::kImageDisk),
       "an ImageDisk floppy image", record.c_str()},
      {OfFormat(RefusalKind::kFloppyRecord, ForeignFormat::kTeledisk), "a Teledisk floppy image",
       record.c_str()},
      {OfFormat(RefusalKind::kNotFat, ForeignFormat::kNtfs), "an NTFS volume image",
       not_fat.c_str()},
      {OfFormat(RefusalKind::kNotFat, ForeignFormat::kExfat), "an exFAT volume image",
       not_fat.c_str()},
      {OfFormat(RefusalKind::kNotFat, ForeignFormat::kCd), "a CD image", not_fat.c_str()},
      {Vhd(VhdKind::kDynamic), "a dynamic VHD image", convert.c_str()},
      {Vhd(VhdKind::kDifferencing), "a differencing VHD image",
       "merge disk.img into its parent image first, then convert that to a raw image with "
       "qemu-img convert -O raw"},
      {Vhd(VhdKind::kOther), "a VHD image of an unknown disk type", convert.c_str()},
      {Refused(RefusalKind::kGpt), "a GPT disk image",
       "give it an MBR partition table with a FAT partition, or use a floppy image: "
       "mformat -f 1440 -C -i disk-floppy.img ::"},
      {Refused(RefusalKind::kNoFatPartition), "a hard disk image with no primary FAT partition",
       partition.c_str()},
      {Damaged("3 sectors per cluster", false),
       "a disk image with a damaged boot sector (3 sectors per cluster)", damaged.c_str()},
      {Damaged("0 bytes per sector", false),
       "a disk image with a damaged boot sector (0 bytes per sector)", damaged.c_str()},
      {Damaged("no jump to boot code at its start", true),
       "a hard disk image whose FAT partition has a damaged boot sector (no jump to boot code at "
       "its start)",
       damaged.c_str()},
      {Overflowing(4608000, 512000),
       "a hard disk image whose FAT partition has a damaged boot sector (a volume of 4608000 "
       "bytes in a partition of 512000 bytes)",
       damaged.c_str()},
      {Truncated(1474560, 1474048),
       "a truncated disk image (its FAT volume needs 1474560 bytes, the image has 1474048)",
       truncated.c_str()},
      {Truncated(1049088, 1048576),
       "a truncated disk image (its FAT volume needs 1049088 bytes, the image has 1048576)",
       truncated.c_str()},
      {Refused(RefusalKind::kAmbiguousFloppy),
       "a floppy image without a BPB whose size and media byte fit several formats",
       "copy its files to a fresh floppy image: mformat -f 1440 -C -i disk-floppy.img ::"},
      {Refused(RefusalKind::kBlank), "a disk image with a blank first sector",
       "make a fresh floppy image: mformat -f 1440 -C -i disk-floppy.img ::"},
      {Refused(RefusalKind::kUnknown),
       "a disk image whose first sector is neither a FAT boot sector nor a partition table",
       "use a raw floppy or hard disk image, such as a fresh one: "
       "mformat -f 1440 -C -i disk-floppy.img ::"},
  };
  for (const WordedCase& c : cases) {
    SCOPED_TRACE(c.what);
    const RefusalWords words = WordRefusal(c.refusal, "disk.img");
    EXPECT_EQ(words.what, c.what);
    EXPECT_EQ(words.advice, c.advice);
    // The caller puts both on one line of its own, after the file's name.
    ASSERT_FALSE(words.what.empty());
    ASSERT_FALSE(words.advice.empty());
    EXPECT_NE(words.what.back(), '.');
    EXPECT_NE(words.advice.back(), '.');
    EXPECT_EQ(words.what.find('\n'), std::string::npos);
    EXPECT_EQ(words.advice.find('\n'), std::string::npos);
  }
}

// Each kind of refusal that is said after the image's name says something
// of its own: none falls through to empty words or to another kind's.
TEST(ImageRefusalsTest, EveryKindIsSaidInWordsOfItsOwn) {
  std::set<std::string> said;
  for (int kind = static_cast<int>(RefusalKind::kUnreadable);
       kind <= static_cast<int>(RefusalKind::kUnknown); ++kind) {
    SCOPED_TRACE(kind);
    const RefusalWords words = WordRefusal(Refused(static_cast<RefusalKind>(kind)), "disk.img");
    EXPECT_FALSE(words.what.empty());
    EXPECT_FALSE(words.advice.empty());
    EXPECT_TRUE(said.insert(words.what + "; " + words.advice).second) << words.what;
  }
  // A file that is no image is said with its drive, by the caller.
  const RefusalWords none = WordRefusal(NotAnImage(4096), "disk.img");
  EXPECT_EQ(none.what, "");
  EXPECT_EQ(none.advice, "");
}

TEST(ImageRefusalsTest, AdviceNamesTheUsersFileAndNeverOverwritesOneOfUse) {
  EXPECT_EQ(WordRefusal(OfFormat(RefusalKind::kConvertible, ForeignFormat::kQcow2), "disk.qcow2")
                .advice,
            "convert it to a raw image first: qemu-img convert -O raw disk.qcow2 disk.img");
  EXPECT_EQ(WordRefusal(Vhd(VhdKind::kDynamic), "old disks/game.vhd").advice,
            "convert it to a raw image first: qemu-img convert -O raw \"old disks/game.vhd\" "
            "\"old disks/game.img\"");
  EXPECT_EQ(WordRefusal(OfFormat(RefusalKind::kFloppyRecord, ForeignFormat::k86f), "boot.86f")
                .advice,
            "save it as a raw sector image first, or make a fresh floppy image: "
            "mformat -f 1440 -C -i boot.img ::");
  EXPECT_EQ(WordRefusal(Refused(RefusalKind::kGpt), "hd.img").advice,
            "give it an MBR partition table with a FAT partition, or use a floppy image: "
            "mformat -f 1440 -C -i hd-floppy.img ::");
  EXPECT_EQ(WordRefusal(Vhd(VhdKind::kDifferencing), "my disk.vhd").advice,
            "merge \"my disk.vhd\" into its parent image first, then convert that to a raw image "
            "with qemu-img convert -O raw");
  // Only a file that holds nothing at all may be made afresh in its place:
  // even a blank or damaged disk may hold what its user wants back.
  EXPECT_EQ(WordRefusal(Refused(RefusalKind::kBlank), "boot.img").advice,
            "make a fresh floppy image: mformat -f 1440 -C -i boot-floppy.img ::");
}

// A fresh floppy image is offered for a file that holds nothing of a disk
// image only where an image was plausibly meant (an image's size or name),
// made in the file's place only where the file holds nothing at all.
TEST(ImageRefusalsTest, AFileThatIsNoImageOffersAFreshOneOnlyWhereOneWasMeant) {
  struct Case {
    const char* what;
    std::uint64_t size;
    const char* name;
    const char* fresh_image;  // empty: none offered
  };
  const Case cases[] = {
      {"a machine's start-up file", 131, "AUTOEXEC.BAT", ""},
      {"text of a sector or more", 4096, "diary.txt", ""},
      {"a tiny file", 100, "x", ""},
      {"an empty file", 0, "AUTOEXEC.BAT", ""},
      {"an empty image", 0, "boot.img", "boot.img"},
      {"an empty image, upper case", 0, "BOOT.IMA", "BOOT.IMA"},
      {"text named as an image", 4096, "disk.DSK", "disk.img"},
      {"a tiny file named as an image", 131, "a.Flp", "a.img"},
      {"text named as a VHD", 4096, "old/game.vhd", "old/game.img"},
      {"text named .img", 4096, "game.img", "game-floppy.img"},
      {"text of a floppy's size", 1474560, "notes.txt", "notes.img"},
      {"text of DMF's size", 1720320, "notes", "notes.img"},
      {"text of two cylinders of 16 heads", 2 * 16 * 63 * 512, "hd.raw", "hd.img"},
      {"text of a cylinder of 255 heads", 255 * 63 * 512, "hd.raw", "hd.img"},
      {"text a byte past a floppy's size", 1474561, "notes.txt", ""},
      {"an image's extension on its folder", 4096, "disks.img/notes", ""},
      {"an image's name without the dot", 4096, "notesimg", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FreshImageFor(NotAnImage(c.size), c.name), c.fresh_image) << c.what;
  }
  // Some disk image, however damaged, is never offered to be made afresh.
  EXPECT_EQ(FreshImageFor(Refused(RefusalKind::kBlank), "boot.img"), "");
}

TEST(ImageRefusalsTest, TheAdviceForAFileThatIsNoImageNamesItsDrive) {
  EXPECT_EQ(NotAnImageAdvice('A', "boot.img", "boot.img"),
            "make a fresh floppy image for drive A in its place: mformat -f 1440 -C -i boot.img ::");
  EXPECT_EQ(NotAnImageAdvice('C', "my disks/hd.dsk", "my disks/hd.img"),
            "make a fresh floppy image for drive C beside it: "
            "mformat -f 1440 -C -i \"my disks/hd.img\" ::");
}

TEST(ImageRefusalsTest, NamesASiblingImageBesideTheUsersFile) {
  const std::map<std::string, std::string> siblings = {
      {"disk.qcow2", "disk.img"},
      {"disk.img", "disk-raw.img"},
      {"disk", "disk.img"},
      {"images.d/disk", "images.d/disk.img"},
      {"C:\\Games\\A.VHD", "C:\\Games\\A.img"},
      {".hidden", ".hidden.img"},
  };
  for (const auto& [name, sibling] : siblings) EXPECT_EQ(SiblingImageName(name, "-raw"), sibling);
}

}  // namespace
}  // namespace host
