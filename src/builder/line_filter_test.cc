#include "builder/line_filter.h"

#include <gtest/gtest.h>

#include <random>

#include "dosfs/fake_dos_files.h"
#include "fake_run.h"

namespace builder {
namespace {

using namespace std::string_literals;

struct Filtered {
  int status = 0;
  bool menu_found = false;
  std::string destination;
  std::string console;
  std::vector<std::string> opens;
};

struct Lists {
  std::optional<std::string> include = "";
  std::optional<std::string> remove = "";
};

Filtered Filter(const std::string& source_text, const Lists& lists,
                const dosfs::Sizes& sizes = dosfs::kHostSizes) {
  dosfs::FakeDosFiles files(sizes);
  files.SetFile("c:\\config.sys", source_text);
  if (lists.include) files.SetFile("include.lst", *lists.include);
  if (lists.remove) files.SetFile("remove2.lst", *lists.remove);
  textio::OutputStream console = textio::OutputStream::StandardOutput(files);
  Filtered result;
  result.status = RunUntilEnd(files, [&] {
    textio::InputStream source =
        textio::InputStream::OpenForReading(files, console, "c:\\config.sys");
    textio::OutputStream destination = textio::OutputStream::CreateBootDiskFile(
        files, console, "a:\\config.sys", "a:\\startwr2.new");
    WordListShelf shelf(files, console);
    result.menu_found = FilterSourceLines(shelf, source, destination, "remove2.lst");
    destination.Close();
  });
  result.destination = files.Contents("a:\\startwr2.new").value_or("<none>");
  result.console = files.console_output();
  for (const std::string& entry : files.log()) {
    if (entry.starts_with("read ")) result.opens.push_back(entry);
  }
  return result;
}

TEST(FilterSourceLines, KeepsLinesWithAnInclusionWordAndNoRemovalWord) {
  const std::string long_line = "DEVICE=" + std::string(100000, 'X') + "HIMEM.SYS";
  struct Case {
    const char* name;
    std::string source;
    Lists lists;
    std::string expected;
  } cases[] = {
      {"kept in upper case", "device=c:\\dos\\himem.sys\r\n", {"HIMEM", ""},
       "DEVICE=C:\\DOS\\HIMEM.SYS\r\n"},
      {"a removal word wins", "device=c:\\dos\\himem.sys\r\n", {"HIMEM", "DOS"}, ""},
      {"lower-case words never match", "device=c:\\dos\\himem.sys\r\n", {"himem", ""}, ""},
      {"written once for two words", "device=c:\\dos\\himem.sys\r\n", {"HIMEM DEVICE SYS", ""},
       "DEVICE=C:\\DOS\\HIMEM.SYS\r\n"},
      {"substring test", "DEVICE=C:\\DOS\\ANSI.SYS\r\nSET SYSDIR=C:\\SYSTEM\r\nFILES=30\r\n",
       {"SYS", ""}, "DEVICE=C:\\DOS\\ANSI.SYS\r\nSET SYSDIR=C:\\SYSTEM\r\n"},
      {"empty lines are never written", "\r\n\r\nlh mouse\r\n\r\n", {"MOUSE", ""},
       "LH MOUSE\r\n"},
      {"comment-only inclusion list", "lh mouse\r\n", {"// MOUSE //\r\n", "MOUSE"}, ""},
      {"comment words are skipped, not the line", "lh mouse\r\nmscdex\r\n",
       {"// mouse drivers\r\nMOUSE\r\n", "//MOUSE MSCDEX"}, "LH MOUSE\r\n"},
      {"empty removal list removes nothing", "a\r\nb\r\n", {"A B", ""}, "A\r\nB\r\n"},
      {"last line without a break", "x\r\nlh mouse", {"MOUSE", ""}, "LH MOUSE\r\n"},
      {"order kept", "set b=1\r\nset a=2\r\n", {"SET", ""}, "SET B=1\r\nSET A=2\r\n"},
      {"long line tested and written whole", long_line, {"HIMEM", ""}, long_line + "\r\n"},
      {"long removal word", long_line, {"HIMEM", std::string(100000, 'X')}, ""},
      {"NUL ends the line as tested", "lh mo\0use\r\nlh mouse\0\r\n"s, {"MOUSE", ""},
       "LH MOUSE\r\n"},
      {"NUL in a list separates words", "lh mouse\r\n", {"MO\0USE"s, ""}, "LH MOUSE\r\n"},
      {"Ctrl-Z inside the source is dropped", "lh mo\x1ause\r\n\x1a", {"MOUSE", ""},
       "LH MOUSE\r\n"},
  };
  for (const Case& c : cases) {
    for (const NamedSizes& sizes : kEverySizes) {
      Filtered filtered = Filter(c.source, c.lists, sizes.sizes);
      EXPECT_EQ(filtered.status, 0) << c.name << " at " << sizes.name;
      EXPECT_TRUE(filtered.destination == c.expected) << c.name << " at " << sizes.name;
    }
  }
}

// A DOS-like platform that tests a source line `piece` bytes at a time,
// reading `read` bytes at a time.
dosfs::Sizes PieceSizes(std::size_t piece, std::size_t read) {
  dosfs::Sizes sizes = dosfs::kDosSizes;
  sizes.read_buffer = read;
  sizes.write_block = 3;
  sizes.line_piece = piece;
  sizes.memory_reserve = 0;
  return sizes;
}

// Filters `source` with lines tested a piece at a time, for every piece of
// 1 to 16 bytes and reads of a few sizes, and expects what the whole-line
// test gives.
void ExpectSameAsWholeLines(const std::string& name, const std::string& source,
                            const Lists& lists) {
  const Filtered whole = Filter(source, lists);
  for (std::size_t piece = 1; piece <= 16; ++piece) {
    for (std::size_t read : {1, 5, 512}) {
      const Filtered pieces = Filter(source, lists, PieceSizes(piece, read));
      const std::string at = name + " at pieces of " + std::to_string(piece) + ", reads of " +
                             std::to_string(read);
      EXPECT_EQ(pieces.status, whole.status) << at;
      EXPECT_TRUE(pieces.destination == whole.destination) << at;
      EXPECT_EQ(pieces.menu_found, whole.menu_found) << at;
      EXPECT_EQ(pieces.console, whole.console) << at;
    }
  }
}

TEST(FilterSourceLines, ALineTestedAPieceAtATimeGivesWhatTheWholeLineGives) {
  const Lists lists = {"HIMEM MOUSE.COM A_WORD_OF_TWENTY_BYTE", "NOEMS"};
  const std::string filler = "set x=" + std::string(30, '.');
  struct Case {
    const char* name;
    std::string source;
    Lists lists;
  } cases[] = {
      {"a word at every place of a long line", filler + "himem" + filler + "\r\n" + filler +
           "mouse.com\r\nhimem" + filler + "\r\n" + filler + "a_word_of_twenty_byte\r\n", lists},
      {"a removal word before, after or far from the inclusion word",
       "noems " + filler + "himem\r\nhimem" + filler + "noems\r\nhimem " + filler + filler +
           " noem s\r\n", lists},
      {"a removal word longer than a piece",
       filler + "himem" + filler + "\r\nhimem" + filler + "remove_me_though_it_is_long\r\n",
       {"HIMEM", "REMOVE_ME_THOUGH_IT_IS_LONG"}},
      {"MENUITEM across pieces, kept or dropped",
       filler + "menuitem=games\r\n" + filler + "himem menuitem\r\n", lists},
      {"MENUITEM in a line with no list to test", filler + "menuitem\r\n", {" ", "NOEMS"}},
      {"carriage returns and Ctrl-Z bytes joining words",
       filler + "hi\rmem menu\x1aitem\r\n" + filler + "mou\r\rse.c\x1aom\r\r\n\x1a", lists},
      {"a NUL ends the line as tested and written",
       filler + "himem\0noems\r\n" + filler + "\0himem\r\nhimem" + filler + "\0" + filler +
           "\0menuitem\r\n", lists},
      {"a last line without a line feed", "rem\r\n" + filler + "himem", lists},
      {"carriage returns for line ends: one line",
       "rem\r" + filler + "\rhimem\rnoems\rrem\r", {"HIMEM", ""}},
      {"empty lines and lines as long as a piece",
       "\r\n\n\r\nhimem\r\nhimemx\r\n\r\n" + std::string(16, 'x') + "himem\n", lists},
  };
  for (const Case& c : cases) ExpectSameAsWholeLines(c.name, c.source, c.lists);
  // Random lines of the words' letters and of the bytes the stream treats
  // apart, against short words that often straddle a piece's edge.
  std::mt19937 random(19870401);
  for (int i = 0; i < 40; ++i) {
    std::string source(random() % 80, ' ');
    for (char& c : source) c = "MENUITABmenuitab \r\n\x1a\0"s[random() % 21];
    ExpectSameAsWholeLines("random source " + std::to_string(i), source, {"MENU ABBA TI", "NUTA"});
  }
}

TEST(FilterSourceLines, NoticesAMenuOnAnyUpperCasedLine) {
  const std::string long_line = std::string(70000, 'x') + "\r\n";  // past a read buffer
  struct Case {
    const char* name;
    std::string source;
    bool expected;
  } cases[] = {
      {"after other lines", "[menu]\r\nmenuitem=games\r\n", true},
      {"last line without a break", "MenuItem=x", true},
      {"at a line's end", "rem menuitem\r\nrem\r\n", true},
      {"at a later line's end", "rem\r\nrem menuitem\r\nrem\r\n", true},
      {"after a line cut by a NUL", "rem\0menuitem\r\nrem\r\nset menuitem=1\r\n"s, true},
      {"a blank between", "menu item\r\n", false},
      {"split over two lines", "rem menu\r\nitem\r\n", false},
      {"joined by a dropped carriage return", "menu\ritem=games\r\n", true},
      {"joined by a dropped Ctrl-Z", "menu\x1aitem=games\r\n", true},
      {"cut off by a NUL", "menu\0item\r\n"s, false},
      {"after a line longer than a read", long_line + "rem\r\nset menuitem=1\r\n", true},
      {"in a line longer than a read", std::string(70000, 'x') + "menuitem\r\n", true},
      {"only in lines longer than a read", long_line + long_line, false},
  };
  for (const Case& c : cases) {
    for (const NamedSizes& sizes : kEverySizes) {
      EXPECT_EQ(Filter(c.source, {"HIMEM", ""}, sizes.sizes).menu_found, c.expected)
          << c.name << " at " << sizes.name;
    }
  }
  // Written or not, and whatever the list.
  EXPECT_TRUE(Filter("MenuItem=x", {"", ""}).menu_found);
  Filtered kept = Filter("menuitem=games\r\n", {"MENUITEM", ""});
  EXPECT_TRUE(kept.menu_found);
  EXPECT_EQ(kept.destination, "MENUITEM=GAMES\r\n");
}

TEST(FilterSourceLines, ReadsEachListOnlyWhenFirstNeeded) {
  using Log = std::vector<std::string>;
  const std::string source = "read C:\\CONFIG.SYS";
  EXPECT_EQ(Filter("", {"A", "B"}).opens, (Log{source}));
  EXPECT_EQ(Filter("a\r\nb\r\nc\r\n", {"A", "B"}).opens,
            (Log{source, "read INCLUDE.LST", "read REMOVE2.LST"}));
  EXPECT_EQ(Filter("a\r\nb\r\n", {"//only //comments //", "B"}).opens,
            (Log{source, "read INCLUDE.LST"}));
}

TEST(FilterSourceLines, MissingListsAreReportedWhenFirstNeeded) {
  struct Case {
    const char* name;
    std::string source;
    Lists lists;
    int status;
    std::string console;
  } cases[] = {
      {"no inclusion list", "a\r\n", {std::nullopt, ""}, 255,
       "\r\n***Error opening file: include.lst***\r\n"},
      {"no removal list", "a\r\n", {"A", std::nullopt}, 255,
       "\r\n***Error opening file: remove2.lst***\r\n"},
      {"empty source needs no list", "", {std::nullopt, std::nullopt}, 0, ""},
      {"empty inclusion list needs no removal list", "a\r\n", {" \r\n", std::nullopt}, 0, ""},
  };
  for (const Case& c : cases) {
    for (const NamedSizes& sizes : kEverySizes) {
      Filtered filtered = Filter(c.source, c.lists, sizes.sizes);
      EXPECT_EQ(filtered.status, c.status) << c.name << " at " << sizes.name;
      EXPECT_EQ(filtered.console, c.console) << c.name << " at " << sizes.name;
    }
  }
}

}  // namespace
}  // namespace builder
