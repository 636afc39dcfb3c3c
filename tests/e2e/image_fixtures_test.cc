// The disk images the image tests start from, checked with the tools alone
// (no run of the program): each layout is made as meant, holds what is put
// on it, reads back and is whole; the refused formats are what qemu-img
// takes them for; and fsck's output is judged as the crash tests judge it.
#include <gtest/gtest.h>

#include <iomanip>
#include <iostream>
#include <regex>
#include <sstream>

#include "image_machine.h"
#include "program_process.h"

namespace {

namespace fs = std::filesystem;

// fsck.fat's summary: "IMAGE: 3 files, 12/2847 clusters".
long ClusterCount(const DiskImage& image) {
  FsckReport report = image.Check();
  std::smatch match;
  static const std::regex summary(R"(: \d+ files, \d+/(\d+) clusters)");
  EXPECT_TRUE(std::regex_search(report.output, match, summary)) << report.output;
  return match.empty() ? 0 : std::stol(match[1]);
}

// The FAT type as every driver decides it: by the cluster count.
int FatBitsByClusters(long clusters) { return clusters < 4085 ? 12 : clusters < 65525 ? 16 : 32; }

std::string ToolOutput(const std::string& tool, const std::vector<std::string>& arguments) {
  ProcessResult result = RunProcess(FindTool(tool), arguments, "");
  EXPECT_EQ(result.status, 0) << tool << ": " << result.err;
  return result.out;
}

class ImageFixtures : public testing::Test {
 protected:
  void SetUp() override {
    if (TestedPlatform() != Platform::kPosix) GTEST_SKIP() << "the images are the same for every build";
  }
};

TEST_F(ImageFixtures, EveryLayoutIsMadeAsMeantAndHoldsWhatIsPutOnIt) {
  std::vector<ImageLayout> layouts = FloppyLayouts();
  for (const ImageLayout& disk : HardDiskLayouts()) layouts.push_back(disk);
  for (const ImageLayout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    if (std::string why = WhyCannotMake(layout); !why.empty()) {
      std::cout << "not made: " << layout.name << ": " << why << "\n";
      continue;
    }
    ScopedTempDir dir;
    DiskImage image(dir.path() / "disk.img", layout);
    const int bits = layout.kind == ImageLayout::Kind::kFloppy ? 12 : layout.fat_bits;
    EXPECT_EQ(FatBitsByClusters(ClusterCount(image)), bits);
    const long free_before = image.FreeBytes();
    image.Put("autoexec.bat", "lower\r\n");
    image.Put("Config.Sys", "long\r\n");
    image.Put("IO.SYS", "system\r\n", "+s +h");
    image.MakeFolder("GAMES");
    EXPECT_EQ(image.Files(), (Floppy{{"AUTOEXEC.BAT", "lower\r\n"}, {"CONFIG.SYS", "long\r\n"},
                                     {"IO.SYS", "system\r\n"}, {"GAMES", "<folder>"}}));
    EXPECT_EQ(image.Shown(), (std::vector<ShownEntry>{{"autoexec.bat", ""},
                                                      {"CONFIG.SYS", "Config.Sys"},
                                                      {"IO.SYS", ""},
                                                      {"GAMES", ""}}));
    EXPECT_EQ(image.Attributes("IO.SYS"), "AHS");
    EXPECT_EQ(image.FreeBytes(), free_before - 4 * image.ClusterBytes());
    EXPECT_EQ(image.Problems(), "");
    if (layout.kind == ImageLayout::Kind::kHardDisk) {
      std::ostringstream entry;
      entry << "start=" << std::setw(12) << layout.start_sector;
      const std::string table = ToolOutput("sfdisk", {"-d", image.path().string()});
      EXPECT_NE(table.find(entry.str()), std::string::npos) << table;
      std::ostringstream type;
      type << "type=" << std::hex << layout.partition_type << ", bootable";
      EXPECT_NE(table.find(type.str()), std::string::npos) << table;
    }
  }
}

TEST_F(ImageFixtures, AFloppyFillsToTheLastClusterAndTheLastRootEntry) {
  ScopedTempDir dir;
  DiskImage image(dir.path() / "a.img", ImageLayout::Floppy(360));
  EXPECT_EQ(image.ClusterBytes(), 1024);
  EXPECT_EQ(image.RootEntries(), 112);
  image.PutMany(image.RootEntries() - 1);
  image.FillUpTo(3);
  EXPECT_EQ(image.FreeBytes(), 3 * 1024);
  EXPECT_EQ(image.Files().size(), 112u);
  EXPECT_EQ(image.Problems(), "");
}

TEST_F(ImageFixtures, TheVhdFooterIsWhatQemuImgTakesForAFixedVhd) {
  // The checksum at byte 64 is the ones' complement of the sum of the
  // footer's other bytes.
  const std::string footer = VhdFooter(1474560, 2);
  std::uint32_t sum = 0, checksum = 0;
  for (std::size_t i = 0; i < footer.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(footer[i]);
    if (i >= 64 && i < 68) {
      checksum = checksum << 8 | byte;
    } else {
      sum += byte;
    }
  }
  EXPECT_EQ(checksum, ~sum);
  EXPECT_EQ(footer.substr(0, 8), "conectix");
  EXPECT_EQ(footer.substr(60, 4), std::string("\0\0\0\2", 4));
  if (FindTool("qemu-img").empty()) GTEST_SKIP() << "qemu-img is not installed";
  ScopedTempDir dir;
  SKIP_UNLESS_MADE(MachineDisk());
  DiskImage vhd(dir.path() / "disk.vhd", MachineDisk().AsFixedVhd());
  const std::string info = ToolOutput("qemu-img", {"info", "-f", "vpc", "--output=json", vhd.path().string()});
  EXPECT_NE(info.find("\"format\": \"vpc\""), std::string::npos) << info;
  EXPECT_NE(info.find("\"virtual-size\": 16777216"), std::string::npos) << info;
  EXPECT_EQ(vhd.Problems(), "");
}

TEST_F(ImageFixtures, TheRefusedFormatsAreWhatTheirToolsTakeThemFor) {
  ScopedTempDir dir;
  const fs::path gpt = dir.path() / "gpt.img";
  if (!FindTool("sfdisk").empty()) {
    MakeGptDisk(gpt, 16);
    EXPECT_NE(ToolOutput("sfdisk", {"-d", gpt.string()}).find("label: gpt"), std::string::npos);
  }
  if (FindTool("qemu-img").empty()) GTEST_SKIP() << "qemu-img is not installed";
  const std::string qcow2 = dir.Write("disk.qcow2", Qcow2Image(16 << 20)).string();
  EXPECT_NE(ToolOutput("qemu-img", {"info", qcow2}).find("file format: qcow2"), std::string::npos);
  const std::string dynamic = dir.Write("dynamic.vhd", DynamicVhdImage(16 << 20)).string();
  const std::string info = ToolOutput("qemu-img", {"info", "--output=json", dynamic});
  EXPECT_NE(info.find("\"format\": \"vpc\""), std::string::npos) << info;
  EXPECT_NE(info.find("\"virtual-size\": 16777216"), std::string::npos) << info;
  // qemu-img reads it as an empty disk of that size: the block table is whole.
  const std::string raw = (dir.path() / "dynamic.raw").string();
  ToolOutput("qemu-img", {"convert", "-f", "vpc", "-O", "raw", dynamic, raw});
  EXPECT_EQ(ReadWholeFile(raw), std::string(16 << 20, '\0'));
}

TEST_F(ImageFixtures, FsckOutputIsJudgedAsACrashLeavesIt) {
  ScopedTempDir dir;
  DiskImage image(dir.path() / "a.img", ImageLayout::Floppy(1440));
  image.Put("AUTOEXEC.BAT", std::string(2000, 'x'));
  EXPECT_EQ(WorseThanACrashLeaves(image.Check().output), "");
  // A lost cluster, marked in use in the first FAT only: harmless.
  image.Poke(512 + 300, "\xff\x0f");
  FsckReport lost = image.Check();
  EXPECT_NE(lost.status, 0);
  EXPECT_EQ(WorseThanACrashLeaves(lost.output), "") << lost.output;
  // A file whose size runs past its clusters: worse.
  image.Poke(19 * 512 + 28, std::string("\x00\x00\x01\x00", 4));
  FsckReport broken = image.Check();
  EXPECT_NE(WorseThanACrashLeaves(broken.output), "") << broken.output;
}

}  // namespace
