// A run on an image killed at each of its writes and commits in turn, as a
// crash or a power loss stops it: the image is left at worst with lost
// clusters, a wrong free cluster count or FATs that differ (fsck.fat), and
// the next run puts everything right and writes its pair.
#include <gtest/gtest.h>
#include <signal.h>

#include "image_machine.h"

namespace {

// Kills the run at the `n`th call `call`, for each n while the run makes
// that call, each time on the image as it was at first.
void KillAtEachCall(const ImageMachine& machine, const std::string& call, const Floppy& wanted,
                    const std::string& wanted_out) {
  const std::string pristine = machine.floppy().Bytes();
  const Floppy before = machine.floppy().Files();
  int killed = 0;
  for (int n = 1; n < 1000; ++n) {
    SCOPED_TRACE("killed at " + call + " number " + std::to_string(n));
    std::ofstream(machine.floppy().path(), std::ios::binary | std::ios::trunc) << pristine;
    ProcessResult crashed = RunTraced(
        {"-f", "-qq", "-o", "/dev/null", "-e",
         "inject=" + call + ":signal=SIGKILL:when=" + std::to_string(n)},
        machine.ImageArguments(), kAnswers);
    if (crashed.signal != SIGKILL) {
      // The run ended before its nth call: every step has been cut.
      EXPECT_EQ(crashed.status, 0) << crashed.err;
      break;
    }
    ++killed;
    FsckReport report = machine.floppy().Check();
    EXPECT_EQ(WorseThanACrashLeaves(report.output), "") << report.output;
    ProcessResult next = RunProgram(machine.ImageArguments(), kAnswers);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.out, wanted_out);
    EXPECT_EQ(machine.floppy().Files(), wanted);
    ExpectCleanWithBootFiles(machine.floppy(), before);
    if (testing::Test::HasFailure()) break;  // one cut shown in full, not a thousand
  }
  EXPECT_GT(killed, 2) << "the run made hardly any " << call;
}

TEST_F(ImageTest, ARunKilledAtAnyWriteOrCommitIsPutRightByTheNextRun) {
  if (std::string why = WhyCannotTrace(); !why.empty()) GTEST_SKIP() << why;
  for (const ImageLayout& layout : {ImageLayout::Floppy(1440), ImageLayout::HardDisk(64, 0x0c, 2048, 32)}) {
    SCOPED_TRACE(layout.name);
    ImageMachine machine(layout);
    machine.PutOldFloppy();
    machine.Put("CONFIG.SYS", "old system file\r\n", "+h");
    const std::string pristine = machine.floppy().Bytes();
    Outcome wanted = machine.RunOnImages(kAnswers);
    ASSERT_EQ(wanted.status, 0) << wanted.err;
    std::ofstream(machine.floppy().path(), std::ios::binary | std::ios::trunc) << pristine;
    const CallCounts counts =
        ImageCalls(machine.ImageArguments(), kAnswers, machine.floppy().path().string());
    std::ofstream(machine.floppy().path(), std::ios::binary | std::ios::trunc) << pristine;
    for (const std::string& call : {counts.OnlyToImage({"pwrite64", "pwritev", "pwritev2"}),
                                    counts.OnlyToImage({"fsync", "fdatasync"})}) {
      ASSERT_NE(call, "") << "the run wrote or committed the image by no call of its own";
      KillAtEachCall(machine, call, wanted.floppy, wanted.out);
    }
  }
}

}  // namespace
