#include "host/image_drive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fat_volume_builder.h"
#include "host/drive_opening.h"
#include "scoped_temp_dir.h"

namespace host {
namespace {

using fat_volume_builder::Image;

constexpr const char* kLostClusters = "the file system in the image has clusters in use that no file holds";
constexpr const char* kDamaged = "the file system in the image is damaged";

// A FAT12 floppy holding AUTOEXEC.BAT and USER.TXT, two clusters each.
Image Floppy() {
  Image image = fat_volume_builder::BlankOf(fatfs::FatType::kFat12);
  const std::string two_clusters(image.layout.cluster_bytes() * 2, 'x');
  fat_volume_builder::AddFile(image, {"AUTOEXEC.BAT", two_clusters, 0x20, 0, ""});
  fat_volume_builder::AddFile(image, {"USER.TXT", two_clusters, 0x20, 0, ""});
  return image;
}

// Drive A on an image file, as the program opens it.
class ImageDriveTest : public ::testing::Test {
 protected:
  Drive& OpenDriveA(const Image& image) {
    path_ = temp_.path() / "floppy.img";
    std::ofstream(path_, std::ios::binary | std::ios::trunc)
        .write(image.bytes.data(), static_cast<std::streamsize>(image.bytes.size()));
    opened_ = {};  // the image of an earlier case is closed first
    DriveMap map;
    map.folders['A'] = path_.string();
    map.current_folder = temp_.path().string();
    opened_ = OpenEveryDrive(map, DefaultSystem());
    EXPECT_FALSE(opened_.problem) << *opened_.problem;
    return *opened_.drives.at('A');
  }
  std::vector<char> ImageBytes() const {
    std::ifstream in(path_, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  ScopedTempDir temp_;
  std::filesystem::path path_;
  OpenedDrives opened_;
};

TEST_F(ImageDriveTest, ClustersNoFileHoldsAreRefusedUnlessARunWasCutThere) {
  struct Case {
    const char* what;
    void (*make)(Image&);
    bool ready_after_cut;
    const char* reason_after_cut;
    bool ready_otherwise;
    const char* reason_otherwise;
  };
  const Case cases[] = {
      {"Whole", [](Image&) {}, true, "", true, ""},
      {"AClusterNoFileHolds",
       [](Image& image) {
         fat_volume_builder::SetFatEntry(image, fat_volume_builder::FirstFree(image), 0xFFF);
       },
       true, "", false, kLostClusters},
      {"TwoEntriesOfOneName",
       [](Image& image) {
         const fatfs::ShortName name = fat_volume_builder::Short("AUTOEXEC.BAT");
         std::copy(name.begin(), name.end(), image.bytes.begin() + fat_volume_builder::RootSlotOffsets(image)[1]);
       },
       false, kDamaged, false, kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image image = Floppy();
    c.make(image);
    Drive& drive = OpenDriveA(image);
    std::string reason;
    EXPECT_EQ(drive.ReadyForWriting(true, reason), c.ready_after_cut);
    EXPECT_EQ(reason, c.reason_after_cut);
    reason.clear();
    EXPECT_EQ(drive.ReadyForWriting(false, reason), c.ready_otherwise);
    EXPECT_TRUE(reason.starts_with(c.reason_otherwise)) << reason;
    // Clusters no file holds come with what frees them.
    EXPECT_EQ(reason.find("fsck.fat -a " + drive.location() + " (or chkdsk /f in DOS) frees them") !=
                  std::string::npos,
              std::string(c.reason_otherwise) == kLostClusters)
        << reason;
    EXPECT_EQ(ImageBytes(), image.bytes);
  }
}

TEST_F(ImageDriveTest, OfTwoNamesOfOneFileOneIsDropped) {
  Image image = Floppy();
  const long fresh = fat_volume_builder::AddFile(image, {"STARTWR1.NEW", "", 0x20, 0, ""});
  ASSERT_GE(fresh, 0);
  fat_volume_builder::PointEntry(image, static_cast<std::size_t>(fresh), fat_volume_builder::FirstClusterOf(image, 0),
                                 image.layout.cluster_bytes() * 2);
  Drive& drive = OpenDriveA(image);
  const Place autoexec = drive.Find({"AUTOEXEC.BAT"}, false);
  const Place user = drive.Find({"USER.TXT"}, false);
  std::string reason;
  EXPECT_FALSE(drive.DropTwin(autoexec, user, reason));
  EXPECT_EQ(reason, "");
  EXPECT_EQ(ImageBytes(), image.bytes);
  EXPECT_FALSE(drive.DropTwin(autoexec, drive.Find({"NOTHERE.TXT"}, false), reason));
  EXPECT_NE(reason, "");

  reason.clear();
  EXPECT_TRUE(drive.DropTwin(autoexec, drive.Find({"STARTWR1.NEW"}, false), reason));
  EXPECT_EQ(reason, "");
  EXPECT_EQ(drive.Find({"STARTWR1.NEW"}, false).status, Place::Status::kAbsent);
  EXPECT_EQ(drive.Find({"AUTOEXEC.BAT"}, false).status, Place::Status::kExists);
  EXPECT_TRUE(drive.ReadyForWriting(false, reason)) << reason;
}

}  // namespace
}  // namespace host
