#include "textio/output_stream.h"

#include <gtest/gtest.h>

#include "dosfs/fake_dos_files.h"
#include "fake_run.h"

namespace textio {
namespace {

constexpr char kPath[] = "a:\\config.sys";
constexpr char kWriteReport[] = "\r\n***Error writing file: a:\\config.sys***\r\n";

// Writes the lines to a boot-disk file and closes it; returns the status.
int WriteBootDiskFile(dosfs::FakeDosFiles& files, const std::vector<std::string>& lines) {
  OutputStream console = OutputStream::StandardOutput(files);
  return RunUntilEnd([&] {
    OutputStream file = OutputStream::CreateBootDiskFile(files, kPath, console);
    for (const std::string& line : lines) file.WriteLine(line);
    file.Close();
  });
}

TEST(OutputStream, WritesEveryLineBreakAsCrLf) {
  dosfs::FakeDosFiles files;
  EXPECT_EQ(WriteBootDiskFile(files, {"A", "B", ""}), 0);
  EXPECT_EQ(files.Contents(kPath), "A\r\nB\r\n\r\n");
  EXPECT_EQ(files.commits(), 1);
  EXPECT_EQ(files.open_handles(), 0u);
  EXPECT_EQ(files.console_output(), "");
}

TEST(OutputStream, AFileWithNoLinesIsEmpty) {
  dosfs::FakeDosFiles files;
  files.SetFile(kPath, "old contents");
  EXPECT_EQ(WriteBootDiskFile(files, {}), 0);
  EXPECT_EQ(files.Contents(kPath), "");
}

TEST(OutputStream, AFailedWriteKeepsOnlyCompleteLinesAndIsReported) {
  struct Case {
    const char* name;
    dosfs::FakeDosFiles::Faults faults;
    const char* kept;
  };
  dosfs::FakeDosFiles::Faults cut_in_line;
  cut_in_line.failing_write = 1;
  cut_in_line.bytes_taken_by_failing_write = 7;
  dosfs::FakeDosFiles::Faults cut_after_line = cut_in_line;
  cut_after_line.bytes_taken_by_failing_write = 5;
  dosfs::FakeDosFiles::Faults nothing_taken = cut_in_line;
  nothing_taken.bytes_taken_by_failing_write = 0;
  dosfs::FakeDosFiles::Faults disk_full;
  disk_full.capacity = 11;
  dosfs::FakeDosFiles::Faults cut_in_line_break = cut_in_line;
  cut_in_line_break.bytes_taken_by_failing_write = 4;
  const Case cases[] = {
      {"cut inside a line", cut_in_line, "AAA\r\n"},
      {"cut between lines", cut_after_line, "AAA\r\n"},
      {"cut inside a line break", cut_in_line_break, ""},
      {"nothing taken", nothing_taken, ""},
      {"disk full", disk_full, "AAA\r\nBBB\r\n"},
  };
  for (const Case& c : cases) {
    dosfs::FakeDosFiles files;
    files.FaultsFor(kPath) = c.faults;
    EXPECT_EQ(WriteBootDiskFile(files, {"AAA", "BBB", "CCC"}), 255) << c.name;
    EXPECT_EQ(files.Contents(kPath), c.kept) << c.name;
    EXPECT_EQ(files.console_output(), kWriteReport) << c.name;
  }
}

TEST(OutputStream, AFailureAtCommitOrCloseIsReported) {
  for (int which = 0; which < 2; ++which) {
    dosfs::FakeDosFiles files;
    if (which == 0) files.FaultsFor(kPath).commit = dosfs::CommitResult::kFailed;
    if (which == 1) files.FaultsFor(kPath).failing_close = true;
    EXPECT_EQ(WriteBootDiskFile(files, {"A"}), 255) << which;
    EXPECT_EQ(files.Contents(kPath), "A\r\n") << which;
    EXPECT_EQ(files.console_output(), kWriteReport) << which;
  }
}

TEST(OutputStream, AFileThatCannotBeCommittedByItsNatureIsFine) {
  dosfs::FakeDosFiles files;
  files.FaultsFor(kPath).commit = dosfs::CommitResult::kNotSupported;
  EXPECT_EQ(WriteBootDiskFile(files, {"A"}), 0);
  EXPECT_EQ(files.console_output(), "");
}

TEST(OutputStream, ManyLinesReachTheDiskWhole) {
  dosfs::FakeDosFiles files;
  std::vector<std::string> lines(20000, std::string(50, 'L'));
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  EXPECT_EQ(WriteBootDiskFile(files, lines), 0);
  EXPECT_EQ(files.Contents(kPath), expected);
}

TEST(OutputStream, TheConsoleGoesSilentAfterAFailedWrite) {
  dosfs::FakeDosFiles files;
  files.LimitConsoleOutput(6);
  OutputStream console = OutputStream::StandardOutput(files);
  console.Write("\nabc");
  console.Write("\ndefg");
  EXPECT_TRUE(console.failed());
  console.Write("\nmore");
  console.WriteLine("x");
  EXPECT_EQ(files.console_output(), "\r\nabc\r");
}

}  // namespace
}  // namespace textio
