// A block device as drive A, as a USB floppy drive appears on Linux: here a
// loop device over a floppy image, where one can be attached (as root).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "image_machine.h"

namespace {

// A loop device over `image`, detached at the end; empty where none can be
// attached.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& image) {
    FILE* shown = ::popen(("losetup -f --show '" + image + "' 2>/dev/null").c_str(), "r");
    if (shown == nullptr) return;
    char line[256] = {};
    if (std::fgets(line, sizeof line, shown) != nullptr) device_ = line;
    if (::pclose(shown) != 0) device_.clear();
    while (!device_.empty() && (device_.back() == '\n' || device_.back() == '\r')) device_.pop_back();
  }
  ~LoopDevice() {
    if (!device_.empty()) std::system(("losetup -d " + device_ + " 2>/dev/null").c_str());
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  const std::string& device() const { return device_; }

 private:
  std::string device_;
};

TEST(ImageBlockDevice, ADeviceIsWrittenAsItsImageWouldBeAndRefusedWhileAnotherHoldsIt) {
  SKIP_ON(Platform::kDos, "DOS has drives of its own");
  SKIP_ON(Platform::kWindows, "block devices are Linux's");
  ImageMachine machine;
  machine.PutSystemFile();
  machine.PutOldFloppy();
  Outcome wanted = machine.RunOnFolders("n\nn\n2\n");
  LoopDevice loop(machine.floppy().path().string());
  if (loop.device().empty()) GTEST_SKIP() << "no loop device can be attached here";
  std::vector<std::string> arguments = machine.ImageArguments();
  arguments[3] = "a=" + loop.device();

  // Held exclusively, as a mount holds it: refused before any question.
  const int held = ::open(loop.device().c_str(), O_RDONLY | O_EXCL);
  ASSERT_GE(held, 0);
  ProcessResult refused = RunProgram(arguments, "n\nn\n2\n");
  ::close(held);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "startwright: " + loop.device() + " is in use by another program; detach it first\n");

  ProcessResult result = RunProgram(arguments, "n\nn\n2\n");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, wanted.out);
  ::sync();
  EXPECT_EQ(machine.floppy().Files(), wanted.floppy);
  EXPECT_EQ(machine.floppy().Problems(), "");
}

}  // namespace
