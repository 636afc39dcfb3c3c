// The host program run in the test's own process on a floppy image held in
// memory (memory_image_system.h): it gives what the built program gives on
// an image file of the same bytes, and a run after a power cut at any of
// its commits ends well.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "expected_console.h"
#include "fat_volume_builder.h"
#include "fatfs/fat_volume.h"
#include "fatfs/image_recognition.h"
#include "fatfs/memory_block_file.h"
#include "memory_image_system.h"
#include "program_process.h"
#include "scoped_temp_dir.h"
#include "textio/reports.h"

namespace {

namespace fs = std::filesystem;
using memory_image_system::InProcessResult;
using memory_image_system::MemoryImageSystem;
using memory_image_system::RunInProcess;

const fs::path kSource = STARTWRIGHT_SOURCE_DIR;
const std::string kAnswers = "n\nn\n2\n";

// The file `name` of the image's root as FatVolume reads it, or "<none>".
std::string FileOnImage(const std::vector<char>& bytes, const std::string& name) {
  fatfs::MemoryBlockFile file(bytes);
  const fatfs::Recognition recognition = fatfs::RecognizeImage(file);
  if (!recognition.found) return "<no volume>";
  fatfs::FatVolume volume(file, recognition.layout);
  fatfs::FoundEntry found;
  fatfs::FatVolume::FileId id = 0;
  if (volume.Find(name, found) != fatfs::FatError::kNone || !found.exists ||
      volume.OpenForReading(found, id) != fatfs::FatError::kNone) {
    return "<none>";
  }
  std::string contents;
  char buffer[4096];
  std::size_t count = 0;
  do {
    if (volume.Read(id, buffer, sizeof buffer, count) != fatfs::FatError::kNone) {
      return "<unreadable>";
    }
    contents.append(buffer, count);
  } while (count != 0);
  return contents;
}

struct BootPair {
  std::string startup;  // AUTOEXEC.BAT
  std::string system;   // CONFIG.SYS
  bool operator==(const BootPair&) const = default;
};

BootPair PairOnImage(const std::vector<char>& bytes) {
  return {FileOnImage(bytes, "AUTOEXEC.BAT"), FileOnImage(bytes, "CONFIG.SYS")};
}

void PrintTo(const BootPair& pair, std::ostream* out) {
  *out << "AUTOEXEC.BAT:\n" << pair.startup << "\nCONFIG.SYS:\n" << pair.system;
}

// A machine: drive C a folder with the plain example machine's start-up
// files, drive A a 1.44 MB floppy made with format /s (and, where given,
// an old pair of boot files), the bundled data.
class InProcessRunTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"AUTOEXEC.BAT", "CONFIG.SYS"}) {
      machine_.Write(std::string("c/") + name,
                     ReadWholeFile(kSource / "examples" / "plain-dos" / name));
    }
  }

  static std::vector<char> Floppy(bool old_pair) {
    fat_volume_builder::Image image =
        fat_volume_builder::Blank(fat_test_images::FloppyBpb(fat_test_images::Format(1440)));
    fat_volume_builder::AddFile(image, {"IO.SYS", "system", 0x07, 0, ""});
    if (old_pair) {
      fat_volume_builder::AddFile(image, {"AUTOEXEC.BAT", "@echo old\r\n", 0x20, 0, ""});
      fat_volume_builder::AddFile(image, {"CONFIG.SYS", "files=20\r\n", 0x20, 0, ""});
    }
    return image.bytes;
  }

  std::string ImagePath() const { return (machine_.path() / "floppy.img").string(); }

  std::vector<std::string> Arguments() const {
    return {"--drive", "a=" + ImagePath(), "--drive", "c=" + (machine_.path() / "c").string(),
            "--data", (kSource / "data").string()};
  }

  InProcessResult RunOn(fatfs::MemoryBlockFile& image) {
    system_.AddImage(ImagePath(), image);
    return RunInProcess(Arguments(), kAnswers, system_);
  }

  ScopedTempDir machine_;
  MemoryImageSystem system_{host::DefaultSystem()};
};

TEST_F(InProcessRunTest, GivesWhatTheBuiltProgramGivesOnTheSameBytes) {
  const std::vector<char> floppy = Floppy(/*old_pair=*/false);
  const std::string bytes(floppy.begin(), floppy.end());
  machine_.Write("floppy.img", bytes);
  const ProcessResult built = RunProcess(STARTWRIGHT_BINARY, Arguments(), kAnswers);
  const std::string after = ReadWholeFile(ImagePath());
  const BootPair built_pair = PairOnImage(std::vector<char>(after.begin(), after.end()));

  fatfs::MemoryBlockFile image(floppy);
  const InProcessResult run = RunOn(image);
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(run.interrupted);
  EXPECT_EQ(run.out, expected::kQuestions + expected::kWritingBoth);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, built.status);
  EXPECT_EQ(run.out, built.out);
  EXPECT_EQ(run.err, built.err);
  EXPECT_NE(built_pair.startup, "<none>");
  EXPECT_NE(built_pair.system, "<none>");
  EXPECT_EQ(PairOnImage(image.bytes()), built_pair);
  // The image file is left as it was: the run was on the bytes in memory.
  EXPECT_EQ(ReadWholeFile(ImagePath()), after);
  // The run ends with everything it wrote committed.
  EXPECT_EQ(image.pending_count(), 0u);
  EXPECT_GT(image.commits(), 0u);
}

TEST_F(InProcessRunTest, ARunAfterAPowerCutAtAnyCommitWritesTheNewPair) {
  const std::vector<char> floppy = Floppy(/*old_pair=*/true);
  fatfs::MemoryBlockFile image(floppy);
  std::vector<fatfs::MemoryBlockFile> boundaries;
  image.OnCommit([&] { boundaries.push_back(image.Snapshot()); });
  const InProcessResult first = RunOn(image);
  image.OnCommit(nullptr);
  ASSERT_EQ(first.status, 0) << first.err;
  const BootPair wanted = PairOnImage(image.bytes());
  ASSERT_NE(wanted, PairOnImage(floppy));
  ASSERT_FALSE(boundaries.empty());
  // Before the first commit nothing the run wrote is durable.
  EXPECT_EQ(boundaries.front().CrashState({}), floppy);

  for (std::size_t at = 0; at < boundaries.size(); ++at) {
    SCOPED_TRACE("a cut at commit " + std::to_string(at + 1) + " of " +
                 std::to_string(boundaries.size()));
    fatfs::MemoryBlockFile cut(boundaries[at].CrashState({}));
    const InProcessResult again = RunOn(cut);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(PairOnImage(cut.bytes()), wanted);
    EXPECT_EQ(cut.pending_count(), 0u);
  }
}

struct FailureCase {
  const char* name;
  std::function<void(fatfs::MemoryBlockFile&)> fail;
};

const FailureCase kFailures[] = {
    {"every commit fails", [](fatfs::MemoryBlockFile& image) { image.FailCommits(true); }},
    {"the first write fails", [](fatfs::MemoryBlockFile& image) { image.FailNthWrite(1); }},
    {"the writes fail after the fifth",
     [](fatfs::MemoryBlockFile& image) { image.FailWritesAfter(5); }},
};

TEST_F(InProcessRunTest, AFailingImageIsToldAndARunAfterAPowerCutWritesThePair) {
  const std::vector<char> floppy = Floppy(/*old_pair=*/true);
  fatfs::MemoryBlockFile clean(floppy);
  ASSERT_EQ(RunOn(clean).status, 0);
  const BootPair wanted = PairOnImage(clean.bytes());
  for (const FailureCase& failure : kFailures) {
    SCOPED_TRACE(failure.name);
    fatfs::MemoryBlockFile image(floppy);
    failure.fail(image);
    const InProcessResult failed = RunOn(image);
    EXPECT_EQ(failed.status, textio::kFailureStatus);
    EXPECT_NE(failed.err.find(MemoryImageSystem::kImageFailure), std::string::npos) << failed.err;
    fatfs::MemoryBlockFile after_cut(image.committed_bytes());
    const InProcessResult again = RunOn(after_cut);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(PairOnImage(after_cut.bytes()), wanted);
  }
}

}  // namespace
