// Images the program cannot use are refused before any question, with
// exit status 2, nothing on standard output, one line on standard error
// that says what the file is and what to do, and the file left byte for
// byte: other formats, unknown or damaged content, a GPT disk, one image
// for two drives or for the data folder, and an image another program holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "image_machine.h"

namespace {

namespace fs = std::filesystem;

struct Refusal {
  const char* what;
  std::function<void(const fs::path&)> make;
  const char* said;    // in the line: what the file is
  const char* advice;  // in the line: what to do (one of "|"-separated choices)
  // A file that holds nothing of an image, said with its drive.
  bool not_an_image = false;
};

bool SaysOneOf(const std::string& line, const std::string& choices) {
  std::stringstream words(choices);
  for (std::string choice; std::getline(words, choice, '|');) {
    if (line.find(choice) != std::string::npos) return true;
  }
  return false;
}

void Write(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A FAT volume whose boot sector has one byte made impossible.
std::function<void(const fs::path&)> Damaged(ImageLayout layout, std::uint64_t field, char value) {
  return [layout, field, value](const fs::path& file) {
    DiskImage image(file, layout);
    image.Poke(image.VolumeOffset() + field, std::string(1, value));
  };
}

const std::vector<Refusal>& Refusals() {
  static const std::vector<Refusal> refusals = {
      {"a qcow2 image", [](const fs::path& file) { Write(file, Qcow2Image(16 << 20)); },
       "qcow2", "qemu-img convert -O raw"},
      {"a dynamic VHD", [](const fs::path& file) { Write(file, DynamicVhdImage(16 << 20)); },
       "dynamic VHD", "qemu-img convert -O raw"},
      {"text of a floppy's size", [](const fs::path& file) { Write(file, std::string(1474560, 't')); },
       "", "mformat", true},
      {"an empty file", [](const fs::path& file) { Write(file, ""); }, "", "mformat", true},
      {"a superfloppy whose clusters are 3 sectors",
       Damaged(ImageLayout::Superfloppy(32), 13, 3), "", "mformat|qemu-img"},
      {"a hard disk whose partition's clusters are 0 sectors",
       Damaged(MachineDisk(), 13, 0), "", "mformat|qemu-img"},
      {"a hard disk whose partition's sectors are 0 bytes",
       Damaged(MachineDisk(), 12, 0), "", "mformat|qemu-img"},
      {"a GPT disk", [](const fs::path& file) { MakeGptDisk(file, 16); }, "GPT", "mformat|qemu-img"},
  };
  return refusals;
}

// Expects the run refused before any question with one line that begins
// `start` and says `said` and `advice`.
void ExpectRefused(const ProcessResult& result, const std::string& start, const std::string& said = "",
                   const std::string& advice = "") {
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_TRUE(result.err.starts_with(start)) << result.err << "\ndoes not begin\n" << start;
  EXPECT_TRUE(result.err.ends_with("\n")) << result.err;
  EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
  if (!advice.empty()) {
    EXPECT_TRUE(SaysOneOf(result.err, advice)) << result.err;
  }
}

TEST_F(ImageTest, ImagesThatAreNoFatDiskAreRefusedBeforeAnyQuestion) {
  for (const Refusal& refusal : Refusals()) {
    for (const char* letter : {"a", "c"}) {
      SCOPED_TRACE(std::string(refusal.what) + " as drive " + letter);
      ImageMachine machine;
      machine.PutOldFloppy();
      const fs::path file = machine.Path("refused.img");
      refusal.make(file);
      const std::string bytes = ReadWholeFile(file);
      std::vector<std::string> arguments = machine.ImageArguments();
      arguments[letter[0] == 'c' ? 1 : 3] = std::string(letter) + "=" + file.string();
      const std::string start =
          refusal.not_an_image
              ? "startwright: drive " + std::string(1, letter[0] == 'a' ? 'A' : 'C') + ": '" + AsProgramSeesIt(file.string()) +
                    "' is a file, not a folder or a disk image; "
              : "startwright: " + AsProgramSeesIt(file.string()) + " is ";
      // A fresh floppy serves only drive A; the machine's drive is pointed to
      // the manual's way to make its image.
      const std::string advice = refusal.not_an_image && letter[0] == 'c'
                                     ? "Making disk images for an emulator"
                                     : refusal.advice;
      ExpectRefused(RunProgram(arguments, kAnswers), start, refusal.said, advice);
      EXPECT_TRUE(ReadWholeFile(file) == bytes) << "the refused image changed";
    }
  }
}

TEST_F(ImageTest, OneImageForBothDrivesIsRefused) {
  struct Case {
    const char* what;
    std::function<fs::path(const ImageMachine&)> other_name;
  } cases[] = {
      {"the same path", [](const ImageMachine& m) { return m.floppy().path(); }},
      {"a link to it", [](const ImageMachine& m) {
         fs::create_symlink(m.floppy().path(), m.Path("link.img"));
         return fs::path(m.Path("link.img"));
       }},
      {"a second name of the file", [](const ImageMachine& m) {
         fs::create_hard_link(m.floppy().path(), m.Path("hard.img"));
         return fs::path(m.Path("hard.img"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageMachine machine;
    machine.PutOldFloppy();
    const std::string bytes = machine.floppy().Bytes();
    std::vector<std::string> arguments = machine.ImageArguments();
    arguments[1] = "c=" + c.other_name(machine).string();
    ExpectRefused(RunProgram(arguments, kAnswers), "startwright: ");
    EXPECT_TRUE(machine.floppy().Bytes() == bytes) << "the image changed";
  }
}

TEST_F(ImageTest, AnImageAsTheDataFolderIsRefused) {
  ImageMachine machine;
  machine.PutOldFloppy();
  DiskImage data(machine.Path("data.img"), ImageLayout::Floppy(1440));
  for (const auto& entry : fs::directory_iterator(machine.Path("data"))) {
    data.Put(entry.path().filename().string(), ReadWholeFile(entry.path()));
  }
  const std::string bytes = data.Bytes();
  std::vector<std::string> arguments = machine.ImageArguments();
  arguments[5] = data.path().string();
  ExpectRefused(RunProgram(arguments, kAnswers), "startwright: ");
  EXPECT_TRUE(data.Bytes() == bytes) << "the data image changed";
}

// A byte-range lock on the image, held by this process as an emulator
// holds the images it has attached: an open file description lock, as
// QEMU takes, or a classic POSIX one.
class HeldImage {
 public:
  HeldImage(const fs::path& file, int command) : fd_(::open(file.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 100;  // where QEMU locks its permission bytes
    lock.l_len = 1;
    held_ = fd_ >= 0 && ::fcntl(fd_, command, &lock) == 0;
  }
  ~HeldImage() { Release(); }
  HeldImage(const HeldImage&) = delete;
  HeldImage& operator=(const HeldImage&) = delete;

  bool held() const { return held_; }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool held_ = false;
};

TEST_F(ImageTest, AnImageAnotherProgramHoldsIsRefusedUntilItIsLetGo) {
  SKIP_ON(Platform::kWindows, "a POSIX lock of another process is no Windows sharing mode under Wine");
  struct Case {
    const char* what;
    int command;
  } cases[] = {{"an open file description lock", F_OFD_SETLK}, {"a POSIX lock", F_SETLK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageMachine machine;
    machine.PutOldFloppy();
    const std::string bytes = machine.floppy().Bytes();
    HeldImage held(machine.floppy().path(), c.command);
    ASSERT_TRUE(held.held()) << "cannot lock the image: " << std::strerror(errno);
    ProcessResult result = RunProgram(machine.ImageArguments(), kAnswers);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "startwright: " + AsProgramSeesIt(machine.floppy().path().string()) +
                              " is in use by another program; detach it first\n");
    EXPECT_TRUE(machine.floppy().Bytes() == bytes) << "the image changed";
    held.Release();
    EXPECT_EQ(RunProgram(machine.ImageArguments(), kAnswers).status, 0);
  }
}

}  // namespace
