#include "textio/text_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dosfs/fake_dos_files.h"
#include "fake_run.h"
#include "textio/output_stream.h"

namespace textio {
namespace {

using namespace std::string_literals;

// Reads every entry of `bytes` by `kind`, or, for kLineViews, every line
// with ReadLineView.
constexpr int kLineViews = -1;

std::vector<std::string> ReadAll(const std::string& bytes, int kind, std::size_t chunk = 1 << 20,
                                 bool* ended_at_end = nullptr) {
  dosfs::FakeDosFiles files;
  files.SetFile("t.txt", bytes);
  files.SetReadChunk(chunk);
  OutputStream console = OutputStream::StandardOutput(files);
  InputStream stream = InputStream::OpenForReading(files, console, "t.txt");
  std::vector<std::string> texts;
  std::string text;
  std::string_view view;
  for (int guard = 0; guard < 100000; ++guard) {
    if (kind == kLineViews) {
      ReadLineView(stream, text, view);
    } else {
      ReadEntry(stream, text, static_cast<EntryKind>(kind));
      view = text;
    }
    if (stream.failed()) {
      EXPECT_EQ(view, "");
      if (ended_at_end) *ended_at_end = stream.at_end();
      break;
    }
    texts.emplace_back(view);
  }
  return texts;
}

std::vector<std::string> ReadAll(const std::string& bytes, EntryKind kind, std::size_t chunk = 1 << 20,
                                 bool* ended_at_end = nullptr) {
  return ReadAll(bytes, static_cast<int>(kind), chunk, ended_at_end);
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::string> expected;
};

TEST(ReadLine, FollowsTheDosTextRules) {
  const std::string long_line(100000, 'x');
  const Case cases[] = {
      {"CR LF breaks", "A\r\nB\r\n", {"A", "B"}},
      {"last line without a break", "A\nB", {"A", "B"}},
      {"empty line", "\n", {""}},
      {"blanks kept", "  x\t \n", {"  x\t "}},
      {"lone CR dropped", "A\rB\n", {"AB"}},
      {"only CRs", "\r\r\r", {}},
      {"Ctrl-Z as last byte", "A\r\nB\r\n\x1a", {"A", "B"}},
      {"Ctrl-Z inside is dropped", "A\x1a" "B\nC\x1a\x1a\nD", {"AB", "C", "D"}},
      {"NUL ends the text", "AB\0CD\nE"s, {"AB", "E"}},
      {"high bytes kept", "\x80\xff\n", {"\x80\xff"}},
      {"empty file", "", {}},
      {"a very long line is whole", long_line + "\r\nnext", {long_line, "next"}},
      // Lines are looked at sixteen bytes at a time where the target can.
      {"lone CR past the first sixteen bytes", "0123456789ABCDEFGH\rIJ\r\nthe next line of text\r\n",
       {"0123456789ABCDEFGHIJ", "the next line of text"}},
      {"CR LF across sixteen bytes", "0123456789ABCDE\r\n0123456789ABCDEF\r\n0123456789ABCDEFG\r\n",
       {"0123456789ABCDE", "0123456789ABCDEF", "0123456789ABCDEFG"}},
      {"CR at the sixteenth byte, no LF after", "0123456789ABCDE\rX\n0123456789ABCDEFGHIJ\n",
       {"0123456789ABCDEX", "0123456789ABCDEFGHIJ"}},
  };
  for (const Case& c : cases) {
    for (int reader : {static_cast<int>(EntryKind::kLine), kLineViews}) {
      bool at_end = false;
      EXPECT_EQ(ReadAll(c.bytes, reader, 1 << 20, &at_end), c.expected) << c.name;
      EXPECT_TRUE(at_end) << c.name;
    }
  }
}

TEST(ReadLine, GivesTheSameLinesWhateverTheReadSize) {
  // A NUL, a Ctrl-Z and a lone carriage return inside lines, and plain
  // lines before and after them, wherever the reads cut the bytes.
  const std::string bytes =
      "one\r\ntwo\r\r\n\x1athree\n\n  four  \r\nfi\0ve\r\nsix\x1a\r\nse\rven\r\n\0\r\nplain\r\nfive"s;
  const std::vector<std::string> whole = ReadAll(bytes, EntryKind::kLine);
  ASSERT_EQ(whole, (std::vector<std::string>{"one", "two", "three", "", "  four  ", "fi", "six", "seven",
                                             "", "plain", "five"}));
  for (std::size_t chunk : {1, 2, 3, 5, 8, 1 << 20}) {
    EXPECT_EQ(ReadAll(bytes, EntryKind::kLine, chunk), whole) << chunk;
    EXPECT_EQ(ReadAll(bytes, kLineViews, chunk), whole) << chunk << " as views";
  }
}

TEST(ReadLine, AnEmptyLineIsNotTheEnd) {
  dosfs::FakeDosFiles files;
  files.SetFile("t.txt", "\nX");
  OutputStream console = OutputStream::StandardOutput(files);
  InputStream stream = InputStream::OpenForReading(files, console, "t.txt");
  std::string line = "junk";
  ReadLine(stream, line);
  EXPECT_EQ(line, "");
  EXPECT_EQ(stream.state().flags(), 0);
  ReadLine(stream, line);
  EXPECT_EQ(line, "X");
  EXPECT_EQ(stream.state().flags(), 0);
  ReadLine(stream, line);
  EXPECT_TRUE(stream.at_end());
  EXPECT_TRUE(stream.failed());
  // A stream with a flag reads nothing more.
  ReadLine(stream, line);
  EXPECT_EQ(line, "");
  EXPECT_TRUE(stream.failed());
}

TEST(ReadLine, AReadErrorIsReportedNotTakenForTheEnd) {
  for (EntryKind kind : {EntryKind::kLine, EntryKind::kWord}) {
    dosfs::FakeDosFiles files;
    files.SetFile("t.txt", "AB\nCD\nEF\n");
    files.SetReadChunk(3);
    files.FaultsFor("t.txt").failing_read = 2;
    OutputStream console = OutputStream::StandardOutput(files);
    std::vector<std::string> read;
    int status = RunUntilEnd(files, [&] {
      InputStream stream = InputStream::OpenForReading(files, console, "t.txt");
      std::string text;
      for (ReadEntry(stream, text, kind); !stream.failed(); ReadEntry(stream, text, kind)) {
        read.push_back(text);
      }
    });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(read, std::vector<std::string>{"AB"});
    EXPECT_EQ(files.console_output(), "\r\n***Error reading file: t.txt***\r\n");
    ASSERT_EQ(files.explained().size(), 1u);
    EXPECT_EQ(files.explained()[0].first, dosfs::Action::kRead);
  }
}

TEST(ReadLine, ARefusedOpenIsBadAndFailed) {
  dosfs::FakeDosFiles files;
  OutputStream console = OutputStream::StandardOutput(files);
  InputStream stream = InputStream::OpenForReading(files, console, "missing.txt");
  EXPECT_EQ(stream.state().flags(), kBad | kFailed);
  std::string line = "x";
  ReadLine(stream, line);
  EXPECT_EQ(line, "");
}

TEST(ReadWord, SplitsAtWhiteSpaceAndNul) {
  const std::string long_word(1 << 20, 'W');
  const Case cases[] = {
      {"layout does not matter", "A B\r\n\tC\x0b" "D\x0c" "E", {"A", "B", "C", "D", "E"}},
      {"blanks only", "  \r\n\t \n", {}},
      {"last word without a break", "WORD", {"WORD"}},
      {"NUL separates", "AB\0CD\0\0EF"s, {"AB", "CD", "EF"}},
      {"NUL first", "\0\0X"s, {"X"}},
      {"CR inside a word is dropped", "A\rB", {"AB"}},
      {"a stray Ctrl-Z inside a word is dropped", "HI\x1aMEM\r\nX\x1a \x1aY\x1a", {"HIMEM", "X", "Y"}},
      {"a very long word is whole", long_word + " X", {long_word, "X"}},
  };
  for (const Case& c : cases) {
    bool at_end = false;
    EXPECT_EQ(ReadAll(c.bytes, EntryKind::kWord, 1 << 20, &at_end), c.expected) << c.name;
    EXPECT_TRUE(at_end) << c.name;
    EXPECT_EQ(ReadAll(c.bytes, EntryKind::kWord, 3), c.expected) << c.name;
  }
}

TEST(ReadEntry, SkipsCommentLinesAndWords) {
  EXPECT_EQ(ReadAll("a\n// note\nb//c\n*BREAK* // x\nd", EntryKind::kLine),
            (std::vector<std::string>{"a", "d"}));
  EXPECT_EQ(ReadAll("// CD-ROM drivers\nMSCDEX x//y //\n", EntryKind::kWord),
            (std::vector<std::string>{"CD-ROM", "drivers", "MSCDEX"}));
  EXPECT_EQ(ReadAll("// // //", EntryKind::kWord), std::vector<std::string>{});
}

}  // namespace
}  // namespace textio
