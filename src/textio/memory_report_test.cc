/*
 * Runs the readers and a writer of text with large allocations made to fail, and checks what the
 * user sees and how the program ends. RunShortOfMemory opens the console first, then installs the
 * report and the limit around the body, and gathers status, console text and explained failures
 * into an Outcome. The tests put their big texts in place before that, so the failure arises
 * inside the stream code.
 */
#include "textio/memory_report.h"

#include <gtest/gtest.h>

#include "allocation_limit.h"
#include "dosfs/fake_dos_files.h"
#include "fake_run.h"
#include "textio/input_stream.h"
#include "textio/output_stream.h"
#include "textio/text_reading.h"

namespace textio {
namespace {

struct Outcome {
  int status;
  std::string console;
  std::vector<std::pair<dosfs::Action, std::string>> explained;
};

// Runs `body` with the memory report installed and allocations above 64 KiB
// failing, as they do when a small machine's heap is exhausted.
template <typename Body>
Outcome RunShortOfMemory(dosfs::FakeDosFiles& files, Body body) {
  OutputStream console = OutputStream::StandardOutput(files);
  console.Write("");  // the console's own storage, as after the dialogue's first text
  int status = RunUntilEnd(files, [&] {
    // The report goes in before the limit and, as the later local, the limit is lifted first; a
    // failure under the limit thus finds the handler installed.
    MemoryReport report(files, console, 1024);
    ScopedAllocationLimit limit(64 * 1024);
    body(console);
  });
  return {status, files.console_output(), files.explained()};
}

TEST(MemoryReport, AFailedAllocationIsReportedForTheFileInUse) {
  // 1 << 20 is 1,048,576 bytes, sixteen times the 64 KiB limit, so no string can hold it in the
  // body.
  const std::string huge(1 << 20, 'x');
  struct Case {
    const char* name;
    void (*body)(dosfs::FakeDosFiles&, OutputStream&, const std::string&);
    const char* path;
  } cases[] = {
      {"a line being read",
       [](dosfs::FakeDosFiles& files, OutputStream& console, const std::string&) {
         InputStream source = InputStream::OpenForReading(files, console, "c:\\config.sys");
         std::string line;
         ReadLine(source, line);
       },
       "c:\\config.sys"},
      {"a word being read",
       [](dosfs::FakeDosFiles& files, OutputStream& console, const std::string&) {
         InputStream list = InputStream::OpenForReading(files, console, "include.lst");
         std::string word;
         ReadWord(list, word);
       },
       "include.lst"},
      {"a line being written",
       [](dosfs::FakeDosFiles& files, OutputStream& console, const std::string& text) {
         OutputStream out =
             OutputStream::CreateBootDiskFile(files, console, "a:\\config.sys", "a:\\startwr2.new");
         // Append asks for the text and its line break at once, 1,048,578 bytes, while the boot
         // file's path is the one in use; the report names that path and not the temporary.
         out.WriteLine(text);
       },
       "a:\\config.sys"},
  };
  for (const Case& c : cases) {
    dosfs::FakeDosFiles files;
    files.SetFile("c:\\config.sys", huge + "\r\n");
    files.SetFile("include.lst", huge);
    Outcome outcome = RunShortOfMemory(files, [&](OutputStream& console) {
      c.body(files, console, huge);
    });
    EXPECT_EQ(outcome.status, 255) << c.name;
    EXPECT_EQ(outcome.console, std::string("\r\n***Not enough memory for file: ") + c.path + "***\r\n")
        << c.name;
    ASSERT_EQ(outcome.explained.size(), 1u) << c.name;
    EXPECT_EQ(outcome.explained[0], std::make_pair(dosfs::Action::kAllocate, std::string(c.path)));
  }
}

TEST(MemoryReport, WhatFitsIsNotDisturbed) {
  dosfs::FakeDosFiles files;
  // A string that doubled from 30,000 bytes would reach 60,000, still under the limit of 65,536.
  files.SetFile("c:\\config.sys", std::string(30000, 'x') + "\r\n");
  std::string line;
  Outcome outcome = RunShortOfMemory(files, [&](OutputStream& console) {
    InputStream source = InputStream::OpenForReading(files, console, "c:\\config.sys");
    ReadLine(source, line);
  });
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.console, "");
  // Neither the carriage return nor the line feed counts towards the line.
  EXPECT_EQ(line.size(), 30000u);
}

}  // namespace
}  // namespace textio
