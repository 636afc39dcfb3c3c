// Images made by the FAT tools where they are installed (mformat from
// mtools, mkfs.fat and fsck.fat from dosfstools), recognised here and
// compared with the layout fsck.fat reports for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fat_test_images.h"
#include "fatfs/image_recognition.h"
#include "fatfs/memory_block_file.h"
#include "scoped_temp_dir.h"

namespace fatfs {
namespace {

// The command goes through the shell, so quotes and redirections work in it. Only a zero status
// counts as success: a nonzero exit and a shell that could not be started both give false.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// `command -v` exits nonzero for a name the shell cannot find, so the exit status answers and the
// output is dropped.
bool Installed(const std::string& tool) { return Shell("command -v " + tool + " >/dev/null 2>&1"); }

// A file that cannot be opened yields an empty vector, not an error, so callers find out from the
// checks they make on the bytes.
std::vector<char> Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The number before `label` in fsck.fat's report ("2847 data clusters"),
// or after it ("Data area starts at byte 16896").
std::uint64_t Reported(const std::string& report, const std::string& label, bool before) {
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    std::string::size_type at = line.find(label);
    if (at == std::string::npos) continue;
    // stoull skips leading blanks and stops at the first character that is no digit, so text after
    // the number does no harm.
    if (!before) return std::stoull(line.substr(at + label.size()));
    std::istringstream words(line.substr(0, at));
    std::string last;
    // Keeps the last word before the label: "2 FATs, 12 bit entries" with " bit entries" leaves
    // "12". Were nothing before the label, stoull would throw on the empty string.
    for (std::string word; words >> word;) last = word;
    return std::stoull(last);
  }
  // Not fatal: the caller's comparison still runs, against 0, and the whole report is in the
  // message.
  ADD_FAILURE() << "no \"" << label << "\" in\n" << report;
  return 0;
}

int FatBits(FatType type) {
  return type == FatType::kFat12 ? 12 : type == FatType::kFat16 ? 16 : 32;
}

// The volume at `volume` (a file of its own) as fsck.fat reads it, held to
// what recognition found.
void ExpectAsFsckSees(const ScopedTempDir& temp, const std::filesystem::path& volume,
                      const VolumeLayout& layout) {
  std::filesystem::path report_file = temp.path() / "report.txt";
  // -n keeps fsck.fat from changing the volume and -v makes it print the layout. A nonzero exit
  // fails here, so the volume must also pass its check. ASSERT leaves only this helper; the
  // calling test goes on.
  ASSERT_TRUE(
      Shell("fsck.fat -v -n '" + volume.string() + "' >'" + report_file.string() + "' 2>&1"))
      << ReadWholeFile(report_file);
  std::string report = ReadWholeFile(report_file);
  // fsck.fat counts bytes from the start of the volume and the layout from the start of the image,
  // so the volume's offset is taken off before comparing.
  std::uint64_t base = layout.volume_offset;
  EXPECT_EQ(FatBits(layout.type), Reported(report, " bit entries", true));
  EXPECT_EQ(layout.cluster_count, Reported(report, " data clusters", true));
  EXPECT_EQ(layout.cluster_bytes(), Reported(report, " bytes per cluster", true));
  EXPECT_EQ(layout.fat_offset(0) - base, Reported(report, "First FAT starts at byte ", false));
  // Cluster numbers start at 2 in FAT, so cluster 2 lies where the data area begins.
  EXPECT_EQ(layout.cluster_offset(2) - base, Reported(report, "Data area starts at byte ", false));
}

class ImageRecognitionToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"mformat", "mkfs.fat", "fsck.fat"}) {
      // GTEST_SKIP returns from SetUp at the first tool missing, and the test body is then not
      // run.
      if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    }
  }
  ScopedTempDir temp_;
};

TEST_F(ImageRecognitionToolsTest, AgreesWithTheFloppiesMformatMakes) {
  for (const char* kilobytes : {"160", "180", "320", "360", "720", "1200", "1440", "2880"}) {
    SCOPED_TRACE(kilobytes);
    std::filesystem::path image = temp_.path() / (std::string(kilobytes) + ".img");
    ASSERT_TRUE(
        Shell(std::string("mformat -f ") + kilobytes + " -C -i '" + image.string() + "' ::"));
    MemoryBlockFile file(Bytes(image));
    Recognition recognition = RecognizeImage(file);
    ASSERT_TRUE(recognition.found)
        << "refused as kind " << static_cast<int>(recognition.refusal.kind);
    // A floppy has no partition table, so the volume must fill the file: 1440 gives 2880 sectors,
    // 2880 * 512 = 1474560 bytes.
    EXPECT_EQ(recognition.layout.total_sectors * 512ull, file.Size());
    ExpectAsFsckSees(temp_, image, recognition.layout);
  }
}

TEST_F(ImageRecognitionToolsTest, AgreesWithTheVolumesMkfsFatMakes) {
  struct Made {
    const char* options;
    int kilobytes;
    FatType type;
  };
  // The FAT32 volume has one sector per cluster because the type needs at least 65525 clusters:
  // 40000 KB is 80000 sectors, enough even after the FATs are taken off.
  for (const Made& made :
       {Made{"-F 12", 4096, FatType::kFat12}, Made{"-F 16", 32768, FatType::kFat16},
        Made{"-F 16 -S 2048", 65536, FatType::kFat16},
        Made{"-F 32 -s 1", 40000, FatType::kFat32}}) {
    SCOPED_TRACE(made.options);
    std::filesystem::path image = temp_.path() / "volume.img";
    // The cases share one file name, and mkfs.fat -C refuses to write over a file that exists.
    std::filesystem::remove(image);
    ASSERT_TRUE(Shell(std::string("mkfs.fat -C ") + made.options + " '" + image.string() + "' " +
                      std::to_string(made.kilobytes) + " >/dev/null"));
    MemoryBlockFile file(Bytes(image));
    Recognition recognition = RecognizeImage(file);
    ASSERT_TRUE(recognition.found)
        << "refused as kind " << static_cast<int>(recognition.refusal.kind);
    EXPECT_EQ(recognition.layout.type, made.type);
    ExpectAsFsckSees(temp_, image, recognition.layout);
  }
}

TEST_F(ImageRecognitionToolsTest, FindsTheVolumeMkfsFatMakesInAPartition) {
  constexpr std::uint32_t kFirst = 2048, kCount = 65536;
  std::vector<char> mbr(512, 0);
  fat_test_images::PutPartition(mbr, 0, 0x80, 0x06, kFirst, kCount);
  std::filesystem::path image = temp_.path() / "disk.img";
  {
    std::ofstream out(image, std::ios::binary);
    out.write(mbr.data(), static_cast<std::streamsize>(mbr.size()));
  }
  // Growing the file fills it with zeros, up to (2048 + 65536) * 512 = 34603008 bytes. The stream
  // above is closed by its block first, so the boot sector is already in the file.
  std::filesystem::resize_file(image, (kFirst + kCount) * 512ull);
  // --offset counts sectors but the size counts blocks of 1024 bytes, hence half of kCount. There
  // is no -C, since the file exists and its first sector must stay.
  ASSERT_TRUE(Shell("mkfs.fat -F 16 --offset " + std::to_string(kFirst) + " '" + image.string() +
                    "' " + std::to_string(kCount / 2) + " >/dev/null"));
  std::vector<char> bytes = Bytes(image);
  ASSERT_EQ(bytes.size(), (kFirst + kCount) * 512ull);
  MemoryBlockFile file(bytes);
  Recognition recognition = RecognizeImage(file);
  ASSERT_TRUE(recognition.found)
        << "refused as kind " << static_cast<int>(recognition.refusal.kind);
  EXPECT_EQ(recognition.layout.volume_offset, kFirst * 512ull);

  // fsck.fat reads a volume from byte 0 of its file, so the partition is copied out alone. The
  // unnamed stream closes at the end of its statement, before fsck.fat opens the file.
  std::filesystem::path partition = temp_.path() / "partition.img";
  std::ofstream(partition, std::ios::binary)
      .write(bytes.data() + kFirst * 512, static_cast<std::streamsize>(kCount * 512ull));
  ExpectAsFsckSees(temp_, partition, recognition.layout);
}

}  // namespace
}  // namespace fatfs
