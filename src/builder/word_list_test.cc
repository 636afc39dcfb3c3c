#include "builder/word_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dosfs/fake_dos_files.h"
#include "fake_run.h"

namespace builder {
namespace {

// A platform that holds no word list in memory: every test reads the file.
constexpr dosfs::Sizes kRereadingSizes = {
    .read_buffer = 64,
    .write_block = 64,
    .held_words = dosfs::HeldWords::kMatcher,
    .held_word_bytes = 1,
    .matcher_table_cells = 0,
    .memory_reserve = 0,
};

long OpensOf(const dosfs::FakeDosFiles& files, const std::string& entry) {
  return std::count(files.log().begin(), files.log().end(), entry);
}

TEST(WordList, HeldOrReadAgainItFindsTheSameWords) {
  const std::string list = "// memory managers\r\nHIMEM EMM386\r\n// CD-ROM //x\r\nMSCDEX";
  const char* texts[] = {"DEVICE=HIMEM.SYS", "LH MSCDEX.EXE", "//X", "EMM38", "", "CD-ROM"};
  struct Form {
    const char* name;
    dosfs::Sizes sizes;
    long opens;  // of the list, for loading it and for six tests
  } forms[] = {
      {"a matcher, read once", dosfs::kHostSizes, 1},
      {"plain words, counted and then placed", dosfs::kDosSizes, 2},
      {"not held, read for every test", kRereadingSizes, 7},
  };
  for (const Form& form : forms) {
    dosfs::FakeDosFiles files(form.sizes);
    files.SetFile("include.lst", list);
    textio::OutputStream console = textio::OutputStream::StandardOutput(files);
    std::vector<bool> found;
    ASSERT_EQ(RunUntilEnd(files, [&] {
                WordList words(files, console, "include.lst");
                EXPECT_FALSE(words.empty());
                for (const char* text : texts) found.push_back(words.FoundIn(text));
              }),
              0);
    EXPECT_EQ(found, (std::vector<bool>{true, true, false, false, false, true})) << form.name;
    EXPECT_EQ(OpensOf(files, "read INCLUDE.LST"), form.opens) << form.name;
  }
}

TEST(WordList, AListOfCommentsAndBlanksIsEmpty) {
  for (const dosfs::Sizes& sizes : {dosfs::kHostSizes, dosfs::kDosSizes, kRereadingSizes}) {
    dosfs::FakeDosFiles files(sizes);
    files.SetFile("remove.lst", " //a b// \r\n\t\r\n");
    textio::OutputStream console = textio::OutputStream::StandardOutput(files);
    RunUntilEnd(files, [&] {
      WordList words(files, console, "remove.lst");
      EXPECT_TRUE(words.empty());
      EXPECT_FALSE(words.FoundIn("A B"));
    });
  }
}

TEST(WordList, AListThatCannotBeReadIsReportedWhenItIsRead) {
  struct Case {
    const char* name;
    dosfs::Sizes sizes;
    bool refuse_open;
    int failing_read;
    const char* console;
  } cases[] = {
      {"missing", dosfs::kHostSizes, true, 0, "\r\n***Error opening file: remove.lst***\r\n"},
      {"unreadable", dosfs::kHostSizes, false, 1, "\r\n***Error reading file: remove.lst***\r\n"},
      // Read whole at the load (reads 1 and 2), then again for the test.
      {"unreadable when read again", kRereadingSizes, false, 3,
       "\r\n***Error reading file: remove.lst***\r\n"},
  };
  for (const Case& c : cases) {
    dosfs::FakeDosFiles files(c.sizes);
    files.SetFile("remove.lst", "SMARTDRV DOSKEY");
    files.FaultsFor("remove.lst").refuse_open = c.refuse_open;
    files.FaultsFor("remove.lst").failing_read = c.failing_read;
    textio::OutputStream console = textio::OutputStream::StandardOutput(files);
    int status = RunUntilEnd(files, [&] {
      WordList words(files, console, "remove.lst");
      words.FoundIn("C:\\DOS\\SMARTDRV.EXE");
      words.FoundIn("LH MOUSE");
    });
    EXPECT_EQ(status, 255) << c.name;
    EXPECT_EQ(files.console_output(), c.console) << c.name;
  }
}

}  // namespace
}  // namespace builder
