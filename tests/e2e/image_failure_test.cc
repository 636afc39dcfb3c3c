// A run on an image that fails: a full image, one with room for a few
// clusters or a few root entries, a write-protected one, and a write or a
// commit of the image file that fails. Every file stays as it was, and so
// does the free space, with the reports a run on folders gives.
#include <gtest/gtest.h>

#include "expected_console.h"
#include "image_machine.h"
#include "root_entries.h"
#include "scoped_tmpfs.h"

namespace {

namespace fs = std::filesystem;
using expected::kQuestions;
using expected::kWritingStartup;

const std::string kNotTaken = kQuestions + kWritingStartup + expected::OpenError("a:\\autoexec.bat");

// The reports a run on a floppy folder that lacks room, or whose writes
// fail, ends with: a boot file that cannot be begun or written.
bool IsReportOfAFailedWrite(const std::string& out) {
  for (const char* path : {"a:\\autoexec.bat", "a:\\config.sys"}) {
    for (const std::string& report : {expected::OpenError(path), expected::WriteError(path)}) {
      if (out.ends_with(report) && out.starts_with(kQuestions)) return true;
    }
  }
  return false;
}

std::string LongLines(const std::string& start, int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += start + std::to_string(i) + " /with /some /options\r\n";
  return lines;
}

TEST_F(ImageTest, AFullImageIsReportedAndKeepsItsFilesAndFreeSpace) {
  for (const ImageLayout& layout : {ImageLayout::Floppy(1440), MachineDisk(),
                                    ImageLayout::HardDisk(64, 0x0c, 2048, 32)}) {
    SCOPED_TRACE(layout.name);
    ImageMachine machine(layout);
    machine.PutOldFloppy();
    machine.floppy().FillUpTo(0);
    const Kept before(machine.floppy());
    ASSERT_EQ(before.free_bytes, 0);
    Outcome images = machine.RunOnImages(kAnswers);
    EXPECT_EQ(images.status, 255);
    EXPECT_EQ(images.out, kNotTaken);
    ExpectKept(machine.floppy(), before);
  }
}

TEST_F(ImageTest, WithRoomForAFewClustersTheNewFilesStandOrTheOldOnesStay) {
  // Boot files of several clusters each, so that the image runs out of
  // room at every step: the record, either temporary file, the swap.
  for (const ImageLayout& layout : {ImageLayout::Floppy(1440), MachineDisk()}) {
    SCOPED_TRACE(layout.name);
    auto grow = [](const ImageMachine& machine) {
      machine.PutOnMachine("AUTOEXEC.BAT", ReadWholeFile(machine.Path("c/AUTOEXEC.BAT")) +
                                               LongLines("lh c:\\mouse\\mouse.com /q", 150));
      machine.PutOnMachine("CONFIG.SYS", ReadWholeFile(machine.Path("c/CONFIG.SYS")) +
                                             LongLines("device=c:\\dos\\himem.sys /x", 150));
    };
    ImageMachine reference(layout);
    grow(reference);
    Outcome wanted = reference.RunOnFolders(kAnswers);
    ASSERT_EQ(wanted.status, 0);
    const long cluster = reference.floppy().ClusterBytes();
    auto clusters = [&](const std::string& file) {
      return (static_cast<long>(file.size()) + cluster - 1) / cluster;
    };
    const long needed = clusters(wanted.floppy["AUTOEXEC.BAT"]) + clusters(wanted.floppy["CONFIG.SYS"]);
    ASSERT_GE(needed, 4);
    long first_success = -1;
    for (long room = 0; room <= needed + 3; ++room) {
      SCOPED_TRACE("room for " + std::to_string(room) + " clusters");
      ImageMachine machine(layout);
      grow(machine);
      machine.PutOldFloppy();
      machine.floppy().FillUpTo(room);
      const Kept before(machine.floppy());
      Outcome images = machine.RunOnImages(kAnswers);
      if (images.status == 0) {
        if (first_success < 0) first_success = room;
        EXPECT_EQ(images.floppy["AUTOEXEC.BAT"], wanted.floppy["AUTOEXEC.BAT"]);
        EXPECT_EQ(images.floppy["CONFIG.SYS"], wanted.floppy["CONFIG.SYS"]);
        ExpectCleanWithBootFiles(machine.floppy(), before.files);
      } else {
        EXPECT_EQ(images.status, 255);
        EXPECT_TRUE(IsReportOfAFailedWrite(images.out)) << images.out.substr(kQuestions.size());
        ExpectKept(machine.floppy(), before);
        // More room never makes a run fail that less room let through.
        EXPECT_LT(first_success, 0);
      }
    }
    // The new pair never fits in less than its own clusters, and beside the
    // old pair and a record it fits.
    EXPECT_GE(first_success, needed);
    EXPECT_LE(first_success, needed + 3);
  }
}

TEST_F(ImageTest, WithAFullRootFolderTheNewFilesStandOrTheOldOnesStay) {
  // The record and the two temporary files each take an entry of the root.
  int first_success = -1;
  for (int free_entries = 0; free_entries <= 5; ++free_entries) {
    SCOPED_TRACE(std::to_string(free_entries) + " free entries");
    ImageMachine machine(ImageLayout::Floppy(360));
    machine.PutOldFloppy();
    LeaveFreeRootEntries(machine.floppy(), free_entries);
    const Kept before(machine.floppy());
    Outcome images = machine.RunOnImages(kAnswers);
    if (free_entries == 0) {
      EXPECT_EQ(images.out, kNotTaken);
    }
    if (images.status == 0) {
      if (first_success < 0) first_success = free_entries;
      EXPECT_NE(images.floppy["AUTOEXEC.BAT"], before.files.at("AUTOEXEC.BAT"));
      ExpectCleanWithBootFiles(machine.floppy(), before.files);
    } else {
      EXPECT_EQ(images.status, 255);
      EXPECT_TRUE(IsReportOfAFailedWrite(images.out)) << images.out.substr(kQuestions.size());
      ExpectKept(machine.floppy(), before);
      EXPECT_LT(first_success, 0);
    }
  }
  EXPECT_GE(first_success, 3);
  EXPECT_LE(first_success, 4);
}

TEST_F(ImageTest, AnImageOnAWriteProtectedDiskIsReportedAndLeftAlone) {
  ImageMachine machine;
  machine.PutOldFloppy();
  ScopedTmpfs protected_disk(machine.Path("ro"), 4 << 20);
  if (!protected_disk.mounted()) GTEST_SKIP() << "cannot mount a memory file system here";
  fs::copy_file(machine.floppy().path(), machine.Path("ro/a.img"));
  ASSERT_TRUE(protected_disk.MakeReadOnly());
  DiskImage floppy(machine.Path("ro/a.img"), machine.floppy().layout(), DiskImage::Make::kExisting);
  const std::string bytes = floppy.Bytes();
  std::vector<std::string> arguments = machine.ImageArguments();
  arguments[3] = "a=" + floppy.path().string();
  ProcessResult result = RunProgram(arguments, kAnswers);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out, kNotTaken);
  EXPECT_TRUE(floppy.Bytes() == bytes) << "the image changed";
}

// Runs the machine with the `n`th call `call` failing with EIO, for each n
// from 1 on while the run still makes that call, the image each time as at
// first; every run must end as a run on folders ends when that write fails,
// or, where the failed call was not needed, with the new pair.
void FailEachCallInTurn(const ImageMachine& machine, const std::string& call, int calls) {
  const std::string pristine = machine.floppy().Bytes();
  const Kept before(machine.floppy());
  Outcome wanted = machine.RunOnFolders(kAnswers);
  int failed = 0;
  for (int n = 1; n <= calls; ++n) {
    SCOPED_TRACE(call + " number " + std::to_string(n) + " of " + std::to_string(calls) + " fails");
    std::ofstream(machine.floppy().path(), std::ios::binary | std::ios::trunc) << pristine;
    ProcessResult result = RunTraced(
        {"-f", "-qq", "-o", "/dev/null", "-e", "inject=" + call + ":error=EIO:when=" + std::to_string(n)},
        machine.ImageArguments(), kAnswers);
    if (result.status == 0) {
      // Once both new files stand, a failed removal of the old ones leaves
      // them and the record, says so, and the next run removes them.
      EXPECT_EQ(result.out, wanted.out);
      if (!result.err.empty()) {
        // What is left is what a crash at that point leaves, and the next
        // run puts it right.
        EXPECT_TRUE(result.err.ends_with("; the next run removes it\n") ||
                    result.err.ends_with(": the next run finishes what this one could not\n"))
            << result.err;
        EXPECT_EQ(WorseThanACrashLeaves(machine.floppy().Problems()), "");
        EXPECT_EQ(RunProgram(machine.ImageArguments(), kAnswers).status, 0);
      }
      EXPECT_EQ(machine.floppy().Problems(), "");
      EXPECT_EQ(machine.floppy().Files(), wanted.floppy);
      ExpectCleanWithBootFiles(machine.floppy(), before.files);
      continue;
    }
    ++failed;
    EXPECT_EQ(result.status, 255) << result.err;
    EXPECT_TRUE(IsReportOfAFailedWrite(result.out)) << result.out.substr(kQuestions.size());
    EXPECT_NE(result.err, "");
    ExpectKept(machine.floppy(), before);
  }
  EXPECT_GT(failed, 0) << "no failed " << call << " made the run fail";
}

TEST_F(ImageTest, AWriteOrCommitOfTheImageThatFailsLeavesEveryFileAsItWas) {
  if (std::string why = WhyCannotTrace(); !why.empty()) GTEST_SKIP() << why;
  for (const ImageLayout& layout : {ImageLayout::Floppy(1440), ImageLayout::HardDisk(64, 0x0c, 2048, 32)}) {
    SCOPED_TRACE(layout.name);
    ImageMachine machine(layout);
    machine.PutOldFloppy();
    const std::string pristine = machine.floppy().Bytes();
    const CallCounts counts =
        ImageCalls(machine.ImageArguments(), kAnswers, machine.floppy().path().string());
    std::ofstream(machine.floppy().path(), std::ios::binary | std::ios::trunc) << pristine;
    const std::string write = counts.OnlyToImage({"pwrite64", "pwritev", "pwritev2"});
    const std::string commit = counts.OnlyToImage({"fsync", "fdatasync"});
    ASSERT_NE(write, "") << "the run wrote the image by no positioned write of its own";
    ASSERT_NE(commit, "") << "the run never committed the image";
    FailEachCallInTurn(machine, write, counts.to_image.at(write));
    FailEachCallInTurn(machine, commit, counts.to_image.at(commit));
  }
}

}  // namespace
