// Interrupts and a second invocation on a disk image: a signal at any write
// of the image leaves it as it was, or with the new pair where the signal
// came after the last rename, and clean either way; two runs on one image
// take turns and leave one run's complete pair.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "image_machine.h"

namespace {

TEST_F(ImageTest, ASignalAtAnyWriteOfTheImageLeavesItAsItWasOrWithTheNewPair) {
  if (std::string why = WhyCannotTrace(); !why.empty()) GTEST_SKIP() << why;
  ImageMachine machine;
  machine.PutSystemFile();
  machine.PutOldFloppy();
  const std::string pristine = machine.floppy().Bytes();
  const Kept before(machine.floppy());
  const Outcome wanted = machine.RunOnImages(kAnswers);
  ASSERT_EQ(wanted.status, 0) << wanted.err;
  int kept = 0, replaced = 0;
  for (int n = 1; n < 1000; ++n) {
    SCOPED_TRACE("SIGTERM at pwrite64 number " + std::to_string(n));
    std::ofstream(machine.floppy().path(), std::ios::binary | std::ios::trunc) << pristine;
    ProcessResult result = RunTraced(
        {"-f", "-qq", "-o", "/dev/null", "-e", "inject=pwrite64:signal=SIGTERM:when=" + std::to_string(n)},
        machine.ImageArguments(), kAnswers);
    if (result.signal != SIGTERM) {
      EXPECT_EQ(result.status, 0) << result.err;  // the run made fewer writes
      break;
    }
    EXPECT_EQ(machine.floppy().Problems(), "");
    if (machine.floppy().Files() == wanted.floppy) {
      ++replaced;
      ExpectCleanWithBootFiles(machine.floppy(), before.files);
    } else {
      ++kept;
      ExpectKept(machine.floppy(), before);
    }
    if (testing::Test::HasFailure()) break;
  }
  EXPECT_GT(kept, 2);
  EXPECT_GT(replaced, 0);
}

TEST_F(ImageTest, TwoInvocationsOnOneImageTakeTurnsAndLeaveOneCompletePair) {
  SKIP_ON(Platform::kDos, "DOS runs one program at a time");
  ImageMachine machine;
  machine.PutSystemFile();
  machine.PutOldFloppy();
  const std::string pristine = machine.floppy().Bytes();
  const char* answers[] = {"n\nn\n2\n", "y\ny\n3\n"};
  Floppy alone[2];
  for (int i = 0; i < 2; ++i) {
    std::ofstream(machine.floppy().path(), std::ios::binary | std::ios::trunc) << pristine;
    Outcome outcome = machine.RunOnImages(answers[i]);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    alone[i] = outcome.floppy;
  }
  ASSERT_NE(alone[0], alone[1]);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::ofstream(machine.floppy().path(), std::ios::binary | std::ios::trunc) << pristine;
    ProcessResult results[2];
    std::thread other([&] { results[1] = RunProgram(machine.ImageArguments(), answers[1]); });
    results[0] = RunProgram(machine.ImageArguments(), answers[0]);
    other.join();
    for (const ProcessResult& result : results) EXPECT_EQ(result.status, 0) << result.err;
    const Floppy floppy = machine.floppy().Files();
    EXPECT_TRUE(floppy == alone[0] || floppy == alone[1]);
    EXPECT_EQ(machine.floppy().Problems(), "");
  }
}

}  // namespace
