// The failures a user meets on real disks, on real files: a floppy that fills
// up at any point, a write-protected floppy, read-only files, folders,
// devices and FIFOs where files should be, links into the machine's drive,
// a source that cannot be read, a replacement that fails half-way and too
// little memory. Whatever fails, the floppy is left exactly as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "expected_console.h"
#include "scoped_tmpfs.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;
using expected::kQuestions;
using expected::kWritingBoth;
using expected::kWritingStartup;

// The file-size limit stands in for a full disk. It holds for each file by itself, so `room` is
// compared with the size of one file, never with the sum. As it grows, the run fails first at the
// record, then at the start-up file, then at the system file, and at last succeeds.
TEST(FailingDisks, AFloppyThatFillsUpAtAnyByteIsLeftAsItWas) {
  SKIP_ON(Platform::kWindows, "Wine cannot run under a file-size limit");
  SKIP_ON(Platform::kDos, "a file-size limit stops DOSBox itself, not the program");
  // Boot files longer than the record of their replacement, so that each
  // of the three can be the one that finds no room.
  Machine machine;
  std::string startup_lines, system_lines;
  // The sixty lines make 1250 bytes here and 2630 bytes in the system file's source. The gap
  // between the two leaves a range of limits at which only the second file fails.
  for (int i = 0; i < 60; ++i) startup_lines += "lh c:\\mouse\\m" + std::to_string(i) + ".com\r\n";
  for (int i = 0; i < 60; ++i) {
    system_lines += "devicehigh=c:\\cdrom\\atapi" + std::to_string(i) + ".sys /d:mscd001\r\n";
  }
  machine.dir().Write("c/AUTOEXEC.BAT", startup_lines);
  machine.dir().Write("c/Config.Sys", system_lines);
  machine.WriteOldFloppy();
  // A run without a limit supplies the expected contents, and their sizes are the thresholds for
  // the loop.
  ASSERT_EQ(machine.Run("n\ny\n2\n").status, 0);
  const FloppyEntries written = machine.FloppyFolder();
  const std::size_t startup = written.at("AUTOEXEC.BAT").size();
  const std::size_t system = written.at("CONFIG.SYS").size();
  ASSERT_LT(startup, system);
  // Below the room the record takes, the floppy cannot be taken at all.
  const std::string untaken = kQuestions + kWritingStartup + expected::OpenError("a:\\autoexec.bat");
  // Zero until a run gets past the record, then the first limit that allowed it. Once it is set,
  // the "cannot open" output is no longer accepted, so a larger limit may not bring that failure
  // back.
  std::size_t record_room = 0;
  for (std::size_t room = 0; room <= system + 1; ++room) {
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
    // Each round starts from the same old floppy, as a round that succeeds replaces its files.
    fs::remove_all(machine.Path("a"));
    machine.dir().Folder("a");
    machine.WriteOldFloppy();
    ProcessResult result = machine.Run("n\ny\n2\n", {}, {.file_size = static_cast<long>(room)});
    if (record_room == 0 && result.out == untaken) {
      EXPECT_EQ(result.status, 255);
      EXPECT_EQ(machine.FloppyFolder(), kOldFloppy);
      continue;
    }
    if (record_room == 0) record_room = room;
    // A limit equal to the file's size is enough: with a start-up file of 1000 bytes, 999 must
    // fail and 1000 must pass on to the system file.
    if (room < startup) {
      EXPECT_EQ(result.status, 255);
      EXPECT_EQ(result.out, kQuestions + kWritingStartup + expected::WriteError("a:\\autoexec.bat"));
      EXPECT_EQ(machine.FloppyFolder(), kOldFloppy);
    } else if (room < system) {
      EXPECT_EQ(result.status, 255);
      EXPECT_EQ(result.out, kQuestions + kWritingBoth + expected::WriteError("a:\\config.sys"));
      EXPECT_EQ(machine.FloppyFolder(), kOldFloppy);
    } else {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.out, kQuestions + kWritingBoth);
      EXPECT_EQ(machine.FloppyFolder(), written);
    }
  }
  EXPECT_GT(record_room, 0u);
  // The record has to fit before the start-up file does, or no round would have met a write error
  // on a:\autoexec.bat.
  EXPECT_LT(record_room, startup);
}

// Here all files share one small disk, unlike the file-size limit, so the old files, the record
// and both new files compete for the same room.
TEST(FailingDisks, AFullMemoryDiskIsLeftAsItWas) {
  SKIP_ON(Platform::kDos, "DOSBox takes every write as done and loses what a full disk refuses");
  // Long files, so that the floppy fills up at many points of both runs.
  Machine machine;
  std::string startup, system;
  // The sources come to 20190 and 31390 bytes, which together fill most of the 64 KB disk.
  for (int i = 0; i < 700; ++i) {
    startup += "lh c:\\mouse\\mouse" + std::to_string(i) + ".com /y\r\n";
    system += "devicehigh=c:\\cdrom\\atapi" + std::to_string(i) + ".sys /d:mscd001\r\n";
  }
  machine.dir().Write("c/AUTOEXEC.BAT", startup);
  machine.dir().Write("c/Config.Sys", system);
  ASSERT_EQ(machine.Run("n\ny\n2\n").status, 0);
  const FloppyEntries written = machine.FloppyFolder();
  // This bound makes sure that some rounds must fail: a filler of 28672 bytes leaves 36864 of
  // 65536, less than the two files need.
  ASSERT_GT(written.at("AUTOEXEC.BAT").size() + written.at("CONFIG.SYS").size(), 40000u);

  const long kFloppySize = 64 * 1024;
  int failed_in_startup = 0, failed_in_system = 0;
  // Sixteen rounds, with fillers from 0 to 61440 bytes. Which of them succeed is not fixed; each
  // result is judged by its own status and output.
  for (long filler = 0; filler < kFloppySize; filler += 4096) {
    SCOPED_TRACE("filler of " + std::to_string(filler) + " bytes");
    fs::remove_all(machine.Path("a"));
    machine.dir().Folder("a");
    ScopedTmpfs floppy(machine.Path("a"), kFloppySize);
    if (!floppy.mounted()) GTEST_SKIP() << "cannot mount a memory file system here";
    machine.dir().Write("a/old.bat", "old\r\n");
    if (filler > 0) machine.dir().Write("a/filler.bin", std::string(filler, 'F'));
    // Taken after the filler is written, so a failed run has to keep that and old.bat as well.
    const FloppyEntries before = machine.FloppyFolder();
    ProcessResult result = machine.Run("n\ny\n2\n");
    if (result.status == 0) {
      FloppyEntries after = machine.FloppyFolder();
      // Only the two boot files are looked up, because old.bat and the filler are still on the
      // floppy.
      EXPECT_EQ(after.at("AUTOEXEC.BAT"), written.at("AUTOEXEC.BAT"));
      EXPECT_EQ(after.at("CONFIG.SYS"), written.at("CONFIG.SYS"));
      continue;
    }
    ASSERT_EQ(result.status, 255);
    EXPECT_EQ(machine.FloppyFolder(), before);
    if (result.out == kQuestions + kWritingStartup + expected::OpenError("a:\\autoexec.bat")) {
      // No room for the record itself.
      EXPECT_GT(filler, kFloppySize / 2);
    } else if (result.out ==
               kQuestions + kWritingStartup + expected::WriteError("a:\\autoexec.bat")) {
      ++failed_in_startup;
    } else {
      EXPECT_EQ(result.out, kQuestions + kWritingBoth + expected::WriteError("a:\\config.sys"));
      ++failed_in_system;
    }
  }
  // Without these two counts the test could pass although no round ever ran out of room in one of
  // the files.
  EXPECT_GT(failed_in_startup, 0);
  EXPECT_GT(failed_in_system, 0);
}

TEST(FailingDisks, AWriteProtectedFloppyIsReportedAndLeftAlone) {
  Machine machine;
  ScopedTmpfs floppy(machine.Path("a"), 64 * 1024);
  if (!floppy.mounted()) GTEST_SKIP() << "cannot mount a memory file system here";
  machine.WriteOldFloppy();
  // The old files have to be written before this, as nothing can be put on the disk afterwards.
  ASSERT_TRUE(floppy.MakeReadOnly());
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out, kQuestions + kWritingStartup + expected::OpenError("a:\\autoexec.bat"));
  EXPECT_EQ(machine.FloppyFolder(), kOldFloppy);
}

TEST(FailingDisks, AReadOnlyFloppyFileIsReportedAndLeftAlone) {
  SKIP_ON(Platform::kDos, "DOSBox run as root ignores host permissions (its own tests run it as nobody)");
  Machine machine;
  machine.WriteOldFloppy();
  // The folder stays writable, and on POSIX that is enough to rename another file over this one.
  // The system would not stop the replacement, so the program has to respect the file's own
  // permissions.
  fs::permissions(machine.Path("a/config.sys"), fs::perms::owner_read | fs::perms::group_read);
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out, kQuestions + kWritingBoth + expected::OpenError("a:\\config.sys"));
  EXPECT_EQ(machine.FloppyFolder(), kOldFloppy);
}

TEST(FailingDisks, FoldersInPlaceOfFiles) {
  struct Case {
    const char* name;
    const char* make_folder;  // made a folder, in place of the file
    // True if the start-up file's run is already complete when the folder is met, as with the two
    // config.sys rows.
    bool second_run;
    const char* report;
  } cases[] = {
      {"folder as start-up file", "c/AUTOEXEC.BAT", false, "c:\\autoexec.bat"},
      {"folder as system file", "c/Config.Sys", true, "c:\\config.sys"},
      {"folder as section file", "data/boot.dat", false, "boot.dat"},
      {"folder as inclusion list", "data/include.lst", false, "include.lst"},
      {"folder as floppy file", "a/config.sys", true, "a:\\config.sys"},
  };
  for (const Case& c : cases) {
    Machine machine;
    machine.dir().Write("a/autoexec.bat", "old autoexec\r\n");
    // The floppy has no config.sys yet, so for the last row this removes nothing, which fs::remove
    // does not treat as an error.
    fs::remove(machine.Path(c.make_folder));
    machine.dir().Folder(c.make_folder);
    const FloppyEntries before = machine.FloppyFolder();
    ProcessResult result = machine.Run("n\nn\n2\n");
    EXPECT_EQ(result.status, 255) << c.name;
    EXPECT_EQ(result.out, kQuestions + (c.second_run ? kWritingBoth : kWritingStartup) +
                              expected::OpenError(c.report))
        << c.name;
    EXPECT_EQ(machine.FloppyFolder(), before) << c.name;
  }
}

// Opening a FIFO for reading waits until something writes to it, and /dev/zero never ends. The
// program therefore has to look at the kind of file before it opens or reads it, and reports the
// same error as for a file that cannot be opened.
TEST(FailingDisks, DevicesAndFifosInEveryRoleAreRefusedAtOnce) {
  SKIP_ON(Platform::kDos, "DOSBox itself would wait on a FIFO, and reads a device link as a file");
  struct Case {
    const char* name;  // relative to the machine folder
    const char* zero_link;  // else a FIFO
    bool second_run;
    const char* report;
  } cases[] = {
      {"c/AUTOEXEC.BAT", nullptr, false, "c:\\autoexec.bat"},
      {"c/AUTOEXEC.BAT", "/dev/zero", false, "c:\\autoexec.bat"},
      {"data/boot.dat", nullptr, false, "boot.dat"},
      {"data/boot.dat", "/dev/zero", false, "boot.dat"},
      {"data/include.lst", nullptr, false, "include.lst"},
      {"data/remove2.lst", "/dev/zero", false, "remove2.lst"},
      {"a/config.sys", nullptr, true, "a:\\config.sys"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.zero_link ? " on /dev/zero" : " as a FIFO"));
    Machine machine;
    fs::remove(machine.Path(c.name));
    if (c.zero_link) {
      fs::create_symlink(c.zero_link, machine.Path(c.name));
    } else {
      ASSERT_EQ(::mkfifo(machine.Path(c.name).c_str(), 0600), 0);
    }
    const FloppyEntries before = machine.FloppyFolder();
    // The time limit turns a run that hangs on a FIFO or reads without end into a failed test.
    ProcessResult result = machine.Run("n\nn\n2\n", {}, {.seconds = 20});
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, kQuestions + (c.second_run ? kWritingBoth : kWritingStartup) +
                              expected::OpenError(c.report));
    EXPECT_EQ(machine.FloppyFolder(), before);
  }
}

TEST(FailingDisks, ASourceWhoseReadFailsIsReported) {
  SKIP_ON(Platform::kDos, "DOSBox takes a failed read of the host for the end of the file");
  // Reading a process's own memory at offset 0 fails with an I/O error.
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc here";
  Machine machine;
  machine.WriteOldFloppy();
  fs::remove(machine.Path("c/AUTOEXEC.BAT"));
  // The link leads to what the system shows as a regular file, and it opens normally, so only the
  // read fails. That is why the report is about reading and not about opening. "self" is whichever
  // process opens the path, here the program.
  fs::create_symlink("/proc/self/mem", machine.Path("c/AUTOEXEC.BAT"));
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out, kQuestions + kWritingStartup +
                            "\r\n***Error reading file: c:\\autoexec.bat***\r\n");
  EXPECT_EQ(machine.FloppyFolder(), kOldFloppy);
}

// Opening a:\autoexec.bat for writing would follow the symbolic link and cut off the very file the
// program reads from. The hard link does the same for config.sys, with no link to be seen in the
// path. Putting a new file in place of the name leaves the machine's file alone.
TEST(FailingDisks, LinksIntoTheMachinesDriveAreReplacedNotWrittenThrough) {
  SKIP_ON(Platform::kWindows, "Wine shows a link as what it leads to, and renames that");
  Machine machine;
  // Both contents are kept from before the run, to compare the machine's drive with afterwards.
  const std::string machine_startup = ReadWholeFile(machine.Path("c/AUTOEXEC.BAT"));
  const std::string machine_system = ReadWholeFile(machine.Path("c/Config.Sys"));
  fs::create_symlink(machine.Path("c/AUTOEXEC.BAT"), machine.Path("a/autoexec.bat"));
  fs::create_hard_link(machine.Path("c/Config.Sys"), machine.Path("a/config.sys"));
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadWholeFile(machine.Path("c/AUTOEXEC.BAT")), machine_startup);
  EXPECT_EQ(ReadWholeFile(machine.Path("c/Config.Sys")), machine_system);
  EXPECT_EQ(machine.FloppyFolder(),
            (FloppyEntries{{"AUTOEXEC.BAT", kStartupNoCdRom}, {"CONFIG.SYS", kSystemNoCdRom}}));
}

TEST(FailingDisks, AReplacementThatFailsHalfWayPutsBothOldFilesBack) {
  Machine machine;
  machine.WriteOldFloppy();
  // A file bound over the old a:\config.sys can be read and written but not
  // moved aside, so the second file's step of the replacement fails.
  machine.dir().Write("bound.sys", "old config\r\n");
  // The mount needs an existing a/config.sys to cover, so the old floppy is written first. The
  // bound file has to hold the same bytes as the old one for the final comparison with kOldFloppy
  // to match.
  ScopedBindMount bound(machine.Path("bound.sys"), machine.Path("a/config.sys"));
  if (!bound.mounted()) GTEST_SKIP() << "cannot bind-mount here";
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out, kQuestions + kWritingBoth + expected::WriteError("a:\\config.sys"));
  // The start-up file's step comes before the one that fails, so it has to be undone for this to
  // hold.
  EXPECT_EQ(machine.FloppyFolder(), kOldFloppy);
}

TEST(FailingDisks, TooLittleMemoryIsReportedAndLeavesTheFloppyAsItWas) {
  SKIP_ON(Platform::kWindows, "Wine cannot run under an address-space limit");
  SKIP_ON(Platform::kDos, "the DOS build has its own memory limits");
#ifdef STARTWRIGHT_SANITIZED
  GTEST_SKIP() << "the sanitizers need far more address space than the limit";
#endif
  Machine machine;
  machine.WriteOldFloppy();
  // One line of 300 MB against an address space of 256 MB: the file cannot be held in memory,
  // however it is read. The failed allocation must end in a report and status 255, not in a crash.
  machine.dir().Write("c/AUTOEXEC.BAT", "lh " + std::string(300 << 20, 'm') + "\r\n");
  ProcessResult result = machine.Run("n\nn\n2\n", {}, {.address_space = 256L << 20});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out, kQuestions + kWritingStartup +
                            "\r\n***Not enough memory for file: c:\\autoexec.bat***\r\n");
  EXPECT_EQ(result.err, "startwright: not enough memory for c:\\autoexec.bat\n");
  EXPECT_EQ(machine.FloppyFolder(), kOldFloppy);
}

}  // namespace
