// A drive A image that another program holds with flock, and no startwright
// runs on: the run says so after a while, waits, and finishes normally
// once the lock is let go.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "image_machine.h"
#include "program_under_test.h"

namespace {

// A child process that holds an flock on `path` for `milliseconds` from
// its start, as `flock PATH sleep N` does.
class FlockHolder {
 public:
  FlockHolder(const std::string& path, int milliseconds) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int file = ::open(path.c_str(), O_RDONLY);
      const bool held = file >= 0 && ::flock(file, LOCK_EX) == 0;
      [[maybe_unused]] ssize_t ignored = ::write(ready[1], held ? "!" : "?", 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
      ::_exit(0);
    }
    char byte = 0;
    held_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1 && byte == '!';
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~FlockHolder() {
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST(LockWait, AnImageAnotherProgramLocksIsToldAndWaitedFor) {
  if (TestedPlatform() != Platform::kPosix) GTEST_SKIP() << "flock is this host's lock";
  const std::string answers = "n\nn\n2\n";
  ImageMachine machine;
  const Outcome alone = machine.RunOnImages(answers);
  ASSERT_EQ(alone.status, 0) << alone.err;
  const std::string image = machine.floppy().path().string();
  // Held past the 2 s the run waits before it tells, then let go.
  FlockHolder holder(image, 3000);
  ASSERT_TRUE(holder.held());
  const Outcome held = machine.RunOnImages(answers);
  EXPECT_EQ(held.status, 0);
  EXPECT_EQ(held.out, alone.out);
  EXPECT_EQ(held.err, alone.err + "startwright: drive A: " + image +
                          " is locked by another program; waiting (Ctrl-C to stop)\n");
  EXPECT_EQ(held.floppy, alone.floppy);
}

}  // namespace
