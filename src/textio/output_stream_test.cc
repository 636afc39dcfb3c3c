/*
 * Drives OutputStream over fake DOS files and checks the bytes, console text and exit status that
 * result. Boot-disk files are written inside RunUntilEnd, because a failed write, commit or close
 * ends the program; the tests expect status 0 from success and 255 from a reported failure. Faults
 * and block sizes are set on the fake before the file is opened.
 */
#include "textio/output_stream.h"

#include <gtest/gtest.h>

#include "dosfs/fake_dos_files.h"
#include "fake_run.h"

namespace textio {
namespace {

constexpr char kPath[] = "a:\\config.sys";
constexpr char kTemporary[] = "a:\\startwr2.new";
constexpr char kWriteReport[] = "\r\n***Error writing file: a:\\config.sys***\r\n";

// Writes the lines to a boot-disk file and closes it; returns the status.
int WriteBootDiskFile(dosfs::FakeDosFiles& files, const std::vector<std::string>& lines) {
  // Declared outside the lambda because the file keeps a pointer to it for reporting a failure.
  OutputStream console = OutputStream::StandardOutput(files);
  return RunUntilEnd(files, [&] {
    OutputStream file = OutputStream::CreateBootDiskFile(files, console, kPath, kTemporary);
    for (const std::string& line : lines) file.WriteLine(line);
    // Without this, lines still pending would be lost: the destructor releases the handle but does
    // not flush.
    file.Close();
  });
}

TEST(OutputStream, WritesEveryLineBreakAsCrLfIntoTheTemporary) {
  dosfs::FakeDosFiles files;
  files.SetFile(kPath, "old contents");
  EXPECT_EQ(WriteBootDiskFile(files, {"A", "B", "", "C\nD"}), 0);
  EXPECT_EQ(files.Contents(kTemporary), "A\r\nB\r\n\r\nC\r\nD\r\n");
  EXPECT_EQ(files.Contents(kPath), "old contents");
  EXPECT_EQ(files.commits(), 1);
  EXPECT_EQ(files.open_handles(), 0u);
  EXPECT_EQ(files.console_output(), "");
}

TEST(OutputStream, AFileWithNoLinesIsEmpty) {
  dosfs::FakeDosFiles files;
  EXPECT_EQ(WriteBootDiskFile(files, {}), 0);
  EXPECT_EQ(files.Contents(kTemporary), "");
}

TEST(OutputStream, EveryFailureOfTheDeviceIsReportedUnderTheBootFilesName) {
  struct Case {
    const char* name;
    dosfs::FakeDosFiles::Faults faults;
  };
  auto faults = [](auto change) {
    dosfs::FakeDosFiles::Faults f;
    change(f);
    return f;
  };
  // The three lines come to 15 bytes with their CR LF, so a cut after 7 bytes falls inside BBB and
  // a capacity of 11 ends inside CCC.
  const Case cases[] = {
      {"write cut inside a line",
       faults([](auto& f) { f.failing_write = 1, f.bytes_taken_by_failing_write = 7; })},
      {"write taking nothing", faults([](auto& f) { f.failing_write = 1; })},
      {"disk full", faults([](auto& f) { f.capacity = 11; })},
      {"commit fails", faults([](auto& f) { f.commit = dosfs::CommitResult::kFailed; })},
      {"close fails", faults([](auto& f) { f.failing_close = true; })},
  };
  for (const Case& c : cases) {
    dosfs::FakeDosFiles files;
    files.FaultsFor(kPath) = c.faults;
    EXPECT_EQ(WriteBootDiskFile(files, {"AAA", "BBB", "CCC"}), 255) << c.name;
    EXPECT_EQ(files.console_output(), kWriteReport) << c.name;
    ASSERT_EQ(files.explained().size(), 1u) << c.name;
    // Commit and close failures are also recorded as kWrite, since all three go through
    // FailBootDiskFile.
    EXPECT_EQ(files.explained()[0], std::make_pair(dosfs::Action::kWrite, std::string(kPath)));
  }
}

// Close treats only kFailed as a failure, so kNotSupported lets the program go on.
TEST(OutputStream, AFileThatCannotBeCommittedByItsNatureIsFine) {
  dosfs::FakeDosFiles files;
  files.FaultsFor(kPath).commit = dosfs::CommitResult::kNotSupported;
  EXPECT_EQ(WriteBootDiskFile(files, {"A"}), 0);
  EXPECT_EQ(files.console_output(), "");
}

TEST(OutputStream, LinesReachTheDiskWholeWhateverTheWriteBlock) {
  std::vector<std::string> lines(20000, std::string(50, 'L'));
  // Longer than the largest block below, so pending text outgrows the block and goes out in one
  // write.
  lines[7] = std::string(200000, 'W');
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  for (std::size_t block : {std::size_t{1}, std::size_t{512}, std::size_t{64} * 1024}) {
    dosfs::Sizes sizes = dosfs::kHostSizes;
    sizes.write_block = block;
    dosfs::FakeDosFiles files(sizes);
    EXPECT_EQ(WriteBootDiskFile(files, lines), 0) << block;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing over a megabyte of text.
    EXPECT_TRUE(files.Contents(kTemporary) == expected) << block;
  }
}

TEST(OutputStream, ALineWrittenInPiecesGoesToTheDeviceAWriteBlockAtATime) {
  dosfs::Sizes sizes = dosfs::kHostSizes;
  sizes.write_block = 4;
  dosfs::FakeDosFiles files(sizes);
  OutputStream console = OutputStream::StandardOutput(files);
  std::vector<std::uint64_t> written;
  EXPECT_EQ(RunUntilEnd(files, [&] {
              OutputStream file = OutputStream::CreateBootDiskFile(files, console, kPath, kTemporary);
              for (std::string_view piece : {"ab", "c", "defgh", "i"}) {
                file.Write(piece);
                written.push_back(file.written());
              }
              file.WriteLine({});
              file.Close();
            }),
            0);
  // "ab" and "c" leave 3 bytes pending, under the block of 4; "defgh" makes 8, and all 8 go out,
  // not just 4. The "i" then waits with its CR LF for Close.
  EXPECT_EQ(written, (std::vector<std::uint64_t>{0, 0, 8, 8}));
  EXPECT_EQ(files.Contents(kTemporary), "abcdefghi\r\n");
}

TEST(OutputStream, TheConsoleGoesSilentAfterAFailedWrite) {
  dosfs::FakeDosFiles files;
  // The first write takes 5 bytes, CR LF included, so the second gets only its carriage return
  // out; the stream then fails and drops the rest.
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
