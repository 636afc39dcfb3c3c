#include "host/image_drive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "fat_volume_builder.h"
#include "host/drive_opening.h"
#include "host/folder_drive.h"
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

TEST_F(ImageDriveTest, AFileOfTheOtherDriveKindIsNoOpenFileThere) {
  // A volume numbers its files from 1 on, as small as the system's handles
  // of the console: a file handed to a drive of the other kind is refused,
  // never taken for one of that drive's files or for the console.
  Drive& image = OpenDriveA(Floppy());
  FolderDrive folder(DefaultSystem(), temp_.path().string());
  std::string reason;
  const std::optional<Drive::File> autoexec = image.Open(image.Find({"AUTOEXEC.BAT"}, false), reason);
  ASSERT_TRUE(autoexec) << reason;
  char byte = 0;
  EXPECT_EQ(image.Read(*autoexec, &byte, 1, false, reason), 1) << reason;
  EXPECT_EQ(byte, 'x');

  reason.clear();
  EXPECT_EQ(image.Read(Drive::File(SystemHandle{1}), &byte, 1, false, reason), -1);
  EXPECT_NE(reason, "");
  reason.clear();
  EXPECT_EQ(folder.Write(*autoexec, "", 0, false, reason), -1);
  EXPECT_NE(reason, "");
  EXPECT_TRUE(image.Close(*autoexec, reason)) << reason;
}

TEST_F(ImageDriveTest, WhatAFileOfAnotherKindKeptIsNotTakenOver) {
  // Permissions, Windows attributes and FAT bits are numbers alike: a new
  // file takes over only what a file of its own drive's kind kept, and is
  // made as a file that replaces nothing otherwise.
  struct Case {
    const char* what;
    bool on_image;
    KeptMode kept;
  } cases[] = {
      {"a POSIX mode on an image", true, PosixMode{0644}},
      {"Windows attributes on an image", true, WindowsAttributes{0x06}},
      {"FAT bits in a folder", false, FatAttributes{0x06}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drive& image = OpenDriveA(Floppy());
    FolderDrive folder(DefaultSystem(), temp_.path().string());
    Drive& drive = c.on_image ? image : static_cast<Drive&>(folder);
    Entry replaced;
    replaced.kind = Entry::Kind::kFile;
    replaced.kept_mode = c.kept;
    Entry made;
    Entry plain;
    for (auto [name, from, result] : {std::tuple{"MADE.TMP", replaced, &made},
                                      std::tuple{"PLAIN.TMP", Entry{}, &plain}}) {
      const Place place = drive.Find({name}, false);
      std::string reason;
      const std::optional<Drive::File> file = drive.Create(place, from, true, reason);
      ASSERT_TRUE(file) << reason;
      EXPECT_TRUE(drive.Close(*file, reason)) << reason;
      EXPECT_TRUE(drive.Inspect(drive.Find({name}, false), *result, reason)) << reason;
      EXPECT_TRUE(drive.Remove(drive.Find({name}, false), reason)) << reason;
    }
    EXPECT_EQ(made.kind, Entry::Kind::kFile);
    EXPECT_EQ(made.read_only, plain.read_only);
    EXPECT_TRUE(made.kept_mode == plain.kept_mode) << made.kept_mode.index();
  }
}

}  // namespace
}  // namespace host
