// FatVolume on the volumes the FAT tools make, where they are installed
// (mkfs.fat and fsck.fat from dosfstools, mformat and mtype from mtools):
// what it writes is read back by mtools, every state a cut-short run can
// leave (a killed process, or a power cut) is one fsck.fat finds whole but
// for what Repair puts right, FindLostClusters finds what fsck.fat
// reclaims, and after Repair fsck.fat finds nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fat_run_steps.h"
#include "fat_volume_builder.h"
#include "fatfs/fat_volume.h"
#include "fatfs/memory_block_file.h"
#include "scoped_temp_dir.h"

namespace fatfs {
namespace {

using fat_run_steps::kNewAutoexec;
using fat_run_steps::kNewConfig;
using fat_run_steps::kRecord;
using fat_run_steps::Text;
using fat_volume_builder::AddFile;
using fat_volume_builder::Image;

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

bool Installed(const std::string& tool) { return Shell("command -v " + tool + " >/dev/null 2>&1"); }

std::vector<char> Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Save(const std::filesystem::path& file, const std::vector<char>& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Quoted(const std::filesystem::path& path) {
  std::string quoted = "'";  // appended, as GCC 12 warns wrongly of "'" + text
  quoted += path.string();
  quoted += "'";
  return quoted;
}


// What fsck.fat -n says of `bytes`, and whether it found nothing.
struct Verdict {
  bool clean = false;
  std::string report;
};

Verdict Fsck(const ScopedTempDir& temp, const std::vector<char>& bytes) {
  const std::filesystem::path image = temp.path() / "check.img";
  const std::filesystem::path report = temp.path() / "fsck.txt";
  Save(image, bytes);
  Verdict verdict;
  verdict.clean = Shell("fsck.fat -n " + Quoted(image) + " >" + Quoted(report) + " 2>&1");
  verdict.report = ReadWholeFile(report);
  return verdict;
}

// The findings a cut-short run may leave: clusters marked in use that no
// entry reaches (at most `touched` of them: what the run allocated or freed), copies of the table that
// differ, and a FAT32 free count that is off. Any other line is a fault.
void ExpectOnlyWhatRepairMends(const Verdict& verdict, std::uint32_t touched) {
  static const std::regex kAllowed[] = {
      std::regex(R"(fsck\.fat \d.*)"),
      std::regex(R"(FATs differ but appear to be intact\.)"),
      std::regex(R"(  Using first FAT\.)"),
      std::regex(R"(Reclaimed \d+ unused clusters? \(\d+ bytes\)( in \d+ chains?)?\.)"),
      std::regex(R"(Free cluster summary wrong \(\d+ vs\. really \d+\))"),
      std::regex(R"(  Auto-correcting\.)"),
      std::regex(R"(Leaving filesystem unchanged\.)"),
      std::regex(R"(.*: \d+ files, \d+/\d+ clusters)"),
      std::regex(""),
  };
  static const std::regex kReclaimed(R"(Reclaimed (\d+) unused)");
  std::istringstream lines(verdict.report);
  for (std::string line; std::getline(lines, line);) {
    bool allowed = false;
    for (const std::regex& pattern : kAllowed) allowed = allowed || std::regex_match(line, pattern);
    EXPECT_TRUE(allowed) << "fsck.fat found: " << line << "\n" << verdict.report;
    std::smatch reclaimed;
    if (std::regex_search(line, reclaimed, kReclaimed)) {
      EXPECT_LE(std::stoul(reclaimed[1]), touched) << verdict.report;
    }
  }
}

struct Made {
  const char* what;
  const char* command;  // makes the image at %s
};

// A volume made by a tool, with the boot files a run replaces put in it:
// AUTOEXEC.BAT under a long name, CONFIG.SYS with lower-case bits, and a
// user's file.
Image MadeVolume(const ScopedTempDir& temp, const Made& made) {
  const std::filesystem::path path = temp.path() / "made.img";
  std::filesystem::remove(path);
  std::string command = made.command;
  command.replace(command.find("%s"), 2, Quoted(path));
  EXPECT_TRUE(Shell(command + " >/dev/null 2>&1")) << command;
  Image image = fat_volume_builder::Recognised(Bytes(path));
  EXPECT_TRUE(image.ok) << made.what;
  if (!image.ok) return image;
  const std::uint32_t cluster_bytes = image.layout.cluster_bytes();
  AddFile(image, {"AUTOEXEC.BAT", Text(cluster_bytes + 17, 'a'), 0x20, 0, "Autoexec.bat"});
  AddFile(image, {"CONFIG.SYS", Text(700, 'c'), 0x20, 0x18, ""});
  AddFile(image, {"USER.TXT", Text(cluster_bytes * 2, 'u'), 0x20, 0, "User's own file.txt"});
  return image;
}

const Made kMade[] = {
    {"FAT12 360 KB floppy by mformat", "mformat -f 360 -C -i %s ::"},
    {"FAT12 1.44 MB by mkfs.fat", "mkfs.fat -C -F 12 %s 1440"},
    {"FAT16 by mkfs.fat", "mkfs.fat -C -F 16 -s 1 %s 4200"},
    {"FAT32 by mkfs.fat", "mkfs.fat -C -F 32 -s 1 %s 33800"},
};

class FatVolumeToolsTest : public ::testing::TestWithParam<Made> {
 protected:
  void SetUp() override {
    for (const char* tool : {"mformat", "mtype", "mkfs.fat", "fsck.fat"}) {
      if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    image_ = MadeVolume(temp_, GetParam());
    ASSERT_TRUE(image_.ok);
    const Verdict made = Fsck(temp_, image_.bytes);
    ASSERT_TRUE(made.clean) << made.report;
  }
  ScopedTempDir temp_;
  Image image_;
};

void PrintTo(const Made& made, std::ostream* out) { *out << made.what; }

INSTANTIATE_TEST_SUITE_P(Made, FatVolumeToolsTest, ::testing::ValuesIn(kMade), [](const auto& info) {
  std::string name = info.param.what;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

// The writes of a run that replaces both boot files, in its order,
// stopping at the first that fails.
FatError RunReplacingBothFiles(FatVolume& volume) {
  return fat_run_steps::RunReplacingBothFiles(volume, fat_run_steps::OldFiles::kMustStand);
}

// A file as mtools reads it.
std::string Mtype(const ScopedTempDir& temp, const std::vector<char>& bytes, const std::string& name) {
  const std::filesystem::path image = temp.path() / "read.img";
  const std::filesystem::path out = temp.path() / "mtype.out";
  Save(image, bytes);
  EXPECT_TRUE(Shell("MTOOLS_SKIP_CHECK=1 mtype -i " + Quoted(image) + " ::" + name + " >" + Quoted(out) + " 2>&1"));
  return ReadWholeFile(out);
}

std::string Mdir(const ScopedTempDir& temp, const std::vector<char>& bytes) {
  const std::filesystem::path image = temp.path() / "read.img";
  const std::filesystem::path out = temp.path() / "mdir.out";
  Save(image, bytes);
  Shell("MTOOLS_SKIP_CHECK=1 mdir -i " + Quoted(image) + " :: >" + Quoted(out) + " 2>&1");
  return ReadWholeFile(out);
}

TEST_P(FatVolumeToolsTest, ARunsFilesAreWhatTheToolsReadAndTheVolumeStaysWhole) {
  MemoryBlockFile file(image_.bytes);
  FatVolume volume(file, image_.layout);
  ASSERT_EQ(RunReplacingBothFiles(volume), FatError::kNone);
  const std::vector<char>& after = file.bytes();
  const Verdict verdict = Fsck(temp_, after);
  EXPECT_TRUE(verdict.clean) << verdict.report;
  EXPECT_EQ(Mtype(temp_, after, "AUTOEXEC.BAT"), kNewAutoexec);
  EXPECT_EQ(Mtype(temp_, after, "CONFIG.SYS"), kNewConfig);
  EXPECT_EQ(Mtype(temp_, after, "USER.TXT"), Text(image_.layout.cluster_bytes() * 2, 'u'));
  // The long name and the lower-case bits came back with the names.
  const std::string listing = Mdir(temp_, after);
  EXPECT_NE(listing.find("Autoexec.bat"), std::string::npos) << listing;
  EXPECT_NE(listing.find("config   sys"), std::string::npos) << listing;
  EXPECT_NE(listing.find("User's own file.txt"), std::string::npos) << listing;
  for (const char* gone : {"STARTWR", "OLD", "NEW"}) EXPECT_EQ(listing.find(gone), std::string::npos) << listing;
  EXPECT_EQ(file.uncommitted_writes(), 0u);
}

// What the next run finds of a cut run: only what Repair mends, clusters
// no entry reaches where fsck.fat reclaims some, and after Repair nothing.
void ExpectMendedByTheNextRun(const ScopedTempDir& temp, const VolumeLayout& layout, std::vector<char> bytes,
                              std::uint32_t touched) {
  const Verdict cut = Fsck(temp, bytes);
  ExpectOnlyWhatRepairMends(cut, touched);
  MemoryBlockFile next_run(std::move(bytes));
  FatVolume volume(next_run, layout);
  EXPECT_EQ(volume.FindLostClusters() == FatError::kLostClusters,
            cut.report.find("Reclaimed") != std::string::npos)
      << cut.report;
  ASSERT_EQ(volume.Repair(), FatError::kNone);
  EXPECT_EQ(volume.FindLostClusters(), FatError::kNone);
  const Verdict repaired = Fsck(temp, next_run.bytes());
  EXPECT_TRUE(repaired.clean) << repaired.report;
}

// Which of the changes since the last commit a power cut keeps: those to
// the table (`table`), or all the others.
std::vector<bool> Keeping(const MemoryBlockFile& file, const VolumeLayout& layout, bool table) {
  std::vector<bool> kept;
  for (std::uint64_t sector : file.pending_sectors()) {
    const std::uint64_t offset = sector * MemoryBlockFile::kSectorBytes;
    kept.push_back((offset >= layout.fat_offset(0) && offset < layout.fat_offset(layout.fat_count)) == table);
  }
  return kept;
}

// The clusters a run may leave unreached: what it allocated or freed.
std::uint32_t TouchedClusters(const VolumeLayout& layout) {
  const std::uint32_t cluster_bytes = layout.cluster_bytes();
  const auto clusters = [&](std::size_t bytes) {
    return static_cast<std::uint32_t>((bytes + cluster_bytes - 1) / cluster_bytes);
  };
  return clusters(kRecord.size()) + clusters(kNewAutoexec.size()) + clusters(kNewConfig.size()) +
         clusters(cluster_bytes + 17) + clusters(700);
}

// The run stopped at each of its writes, as a killed process leaves the
// image.
TEST_P(FatVolumeToolsTest, EveryStateACutRunLeavesIsWholeAndRepairMendsIt) {
  std::uint64_t writes = 0;
  {
    MemoryBlockFile file(image_.bytes);
    FatVolume volume(file, image_.layout);
    ASSERT_EQ(RunReplacingBothFiles(volume), FatError::kNone);
    writes = file.writes();
  }
  for (std::uint64_t n = 0; n <= writes; ++n) {
    SCOPED_TRACE("writes that reached the image: " + std::to_string(n));
    MemoryBlockFile file(image_.bytes);
    file.FailWritesAfter(n);
    {
      FatVolume volume(file, image_.layout);
      EXPECT_EQ(RunReplacingBothFiles(volume), n < writes ? FatError::kIo : FatError::kNone);
    }
    ExpectMendedByTheNextRun(temp_, image_.layout, file.bytes(), TouchedClusters(image_.layout));
    if (HasFailure()) break;  // the first state that is wrong tells enough
  }
}

// A power cut just before each commit of the run, where of the changes
// since the last commit only those to the table reached the disk, or all
// but those.
TEST_P(FatVolumeToolsTest, EveryStateAPowerCutLeavesIsWholeAndRepairMendsIt) {
  MemoryBlockFile file(image_.bytes);
  int commits = 0;
  file.OnCommit([&] {
    ++commits;
    for (bool table : {true, false}) {
      if (HasFailure()) return;  // the first state that is wrong tells enough
      SCOPED_TRACE("a power cut before commit " + std::to_string(commits) + " kept " +
                   (table ? "only the table's changes" : "all but the table's"));
      ExpectMendedByTheNextRun(temp_, image_.layout, file.CrashState(Keeping(file, image_.layout, table)),
                               TouchedClusters(image_.layout));
    }
  });
  FatVolume volume(file, image_.layout);
  EXPECT_EQ(RunReplacingBothFiles(volume), FatError::kNone);
  file.OnCommit({});
  EXPECT_GT(commits, 10);
}

}  // namespace
}  // namespace fatfs
