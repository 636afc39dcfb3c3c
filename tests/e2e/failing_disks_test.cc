// The failures a user meets on real disks, on real files: a floppy that fills
// up at any point, a write-protected floppy, missing folders, folders where
// files should be, and a source that cannot be read.
#include <gtest/gtest.h>

#include "expected_console.h"
#include "scoped_tmpfs.h"
#include "test_machine.h"
#include "whole_lines.h"

namespace {

namespace fs = std::filesystem;
using expected::kQuestions;
using expected::kWritingBoth;
using expected::kWritingStartup;

// The longest run of whole lines of `full` that fits in `bytes`.
std::string WholeLinesWithin(const std::string& full, std::size_t bytes) {
  std::size_t end = full.rfind('\n', bytes == 0 ? std::string::npos : bytes - 1);
  if (bytes == 0 || end == std::string::npos) return "";
  return full.substr(0, end + 1);
}

TEST(FailingDisks, AFloppyThatFillsUpAtAnyByteIsReported) {
  Machine machine;
  const std::size_t startup = kStartupNoCdRom.size();
  const std::size_t system = kSystemNoCdRom.size();
  for (std::size_t room = 0; room <= std::max(startup, system) + 1; ++room) {
    fs::remove_all(machine.Path("a"));
    machine.dir().Folder("a");
    ProcessResult result = machine.Run("n\nn\n2\n", {}, {.file_size = static_cast<long>(room)});
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
    std::string written_startup = machine.Floppy("autoexec.bat");
    std::string written_system = machine.Floppy("config.sys");
    if (room < startup) {
      EXPECT_EQ(result.status, 255);
      EXPECT_EQ(result.out, kQuestions + kWritingStartup + expected::WriteError("a:\\autoexec.bat"));
      EXPECT_EQ(written_startup, WholeLinesWithin(kStartupNoCdRom, room));
      EXPECT_EQ(written_system, "<none>");
    } else if (room < system) {
      EXPECT_EQ(result.status, 255);
      EXPECT_EQ(result.out, kQuestions + kWritingBoth + expected::WriteError("a:\\config.sys"));
      EXPECT_EQ(written_startup, kStartupNoCdRom);
      EXPECT_EQ(written_system, WholeLinesWithin(kSystemNoCdRom, room));
    } else {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.out, kQuestions + kWritingBoth);
      EXPECT_EQ(written_startup, kStartupNoCdRom);
      EXPECT_EQ(written_system, kSystemNoCdRom);
    }
  }
}

TEST(FailingDisks, AFullMemoryDiskKeepsOnlyWholeLines) {
  // Long files, so that the floppy fills up at many points of both runs.
  Machine machine;
  std::string startup, system;
  for (int i = 0; i < 700; ++i) {
    startup += "lh c:\\mouse\\mouse" + std::to_string(i) + ".com /y\r\n";
    system += "devicehigh=c:\\cdrom\\atapi" + std::to_string(i) + ".sys /d:mscd001\r\n";
  }
  machine.dir().Write("c/AUTOEXEC.BAT", startup);
  machine.dir().Write("c/Config.Sys", system);
  ASSERT_EQ(machine.Run("n\ny\n2\n").status, 0);
  const std::string full_startup = machine.Floppy("autoexec.bat");
  const std::string full_system = machine.Floppy("config.sys");
  ASSERT_GT(full_startup.size() + full_system.size(), 40000u);

  const long kFloppySize = 64 * 1024;
  int failed_in_startup = 0, failed_in_system = 0;
  for (long filler = 0; filler < kFloppySize; filler += 4096) {
    fs::remove_all(machine.Path("a"));
    machine.dir().Folder("a");
    ScopedTmpfs floppy(machine.Path("a"), kFloppySize);
    if (!floppy.mounted()) GTEST_SKIP() << "cannot mount a memory file system here";
    if (filler > 0) machine.dir().Write("a/filler.bin", std::string(filler, 'F'));
    ProcessResult result = machine.Run("n\ny\n2\n");
    SCOPED_TRACE("filler of " + std::to_string(filler) + " bytes");
    std::string written_startup = machine.Floppy("autoexec.bat");
    std::string written_system = machine.Floppy("config.sys");
    if (result.status == 0) {
      EXPECT_EQ(written_startup, full_startup);
      EXPECT_EQ(written_system, full_system);
      continue;
    }
    ASSERT_EQ(result.status, 255);
    EXPECT_TRUE(OnlyWholeLines(written_startup));
    if (written_system == "<none>") {
      ++failed_in_startup;
      EXPECT_EQ(result.out, kQuestions + kWritingStartup + expected::WriteError("a:\\autoexec.bat"));
      EXPECT_TRUE(full_startup.starts_with(written_startup));
    } else {
      ++failed_in_system;
      EXPECT_EQ(result.out, kQuestions + kWritingBoth + expected::WriteError("a:\\config.sys"));
      EXPECT_EQ(written_startup, full_startup);
      EXPECT_TRUE(OnlyWholeLines(written_system));
      EXPECT_TRUE(full_system.starts_with(written_system));
    }
  }
  EXPECT_GT(failed_in_startup, 0);
  EXPECT_GT(failed_in_system, 0);
}

TEST(FailingDisks, AWriteProtectedFloppyIsReported) {
  Machine machine;
  ScopedTmpfs floppy(machine.Path("a"), 64 * 1024, /*read_only=*/true);
  if (!floppy.mounted()) GTEST_SKIP() << "cannot mount a memory file system here";
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out, kQuestions + kWritingStartup + expected::OpenError("a:\\autoexec.bat"));
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(fs::is_empty(machine.Path("a")));
}

TEST(FailingDisks, MissingFoldersAndFoldersInPlaceOfFiles) {
  struct Case {
    const char* name;
    const char* make_folder;  // made a folder, in place of the file
    const char* drive_c;      // the folder drive C is mapped to
    const char* shown;
    const char* report;
  } cases[] = {
      {"drive C folder missing", nullptr, "no such folder", "1", "c:\\autoexec.bat"},
      {"folder as start-up file", "c/AUTOEXEC.BAT", "c", "1", "c:\\autoexec.bat"},
      {"folder as system file", "c/Config.Sys", "c", "2", "c:\\config.sys"},
      {"folder as section file", "data/boot.dat", "c", "1", "boot.dat"},
      {"folder as inclusion list", "data/include.lst", "c", "1", "include.lst"},
      {"folder as floppy file", "a/autoexec.bat", "c", "1", "a:\\autoexec.bat"},
  };
  for (const Case& c : cases) {
    Machine machine;
    if (c.make_folder) {
      fs::remove(machine.Path(c.make_folder));
      machine.dir().Folder(c.make_folder);
    }
    ProcessResult result = machine.RunWithArguments(
        {"--drive", "c=" + machine.Path(c.drive_c), "--drive", "a=" + machine.Path("a"), "--data",
         machine.Path("data")},
        "n\nn\n2\n");
    EXPECT_EQ(result.status, 255) << c.name;
    EXPECT_EQ(result.out, kQuestions + (c.shown[0] == '1' ? kWritingStartup : kWritingBoth) +
                              expected::OpenError(c.report))
        << c.name;
  }
}

TEST(FailingDisks, ASourceWhoseReadFailsReadsAsEnded) {
  // Reading a process's own memory at offset 0 fails with an I/O error.
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc here";
  Machine machine;
  fs::remove(machine.Path("c/AUTOEXEC.BAT"));
  fs::create_symlink("/proc/self/mem", machine.Path("c/AUTOEXEC.BAT"));
  ProcessResult result = machine.Run("n\nn\n2\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kQuestions + kWritingBoth);
  EXPECT_EQ(machine.Floppy("autoexec.bat"), "@ECHO OFF\r\nPROMPT $P$G\r\n");
  EXPECT_EQ(machine.Floppy("config.sys"), kSystemNoCdRom);
}

}  // namespace
