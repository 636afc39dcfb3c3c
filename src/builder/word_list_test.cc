#include "builder/word_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dosfs/fake_dos_files.h"
#include "fake_run.h"

namespace builder {
namespace {

// A platform that holds no word list in memory: every test reads the file.
dosfs::Sizes RereadingSizes() {
  dosfs::Sizes sizes;
  sizes.word_list_bytes = 1;
  return sizes;
}

long OpensOf(const dosfs::FakeDosFiles& files, const std::string& entry) {
  return std::count(files.log().begin(), files.log().end(), entry);
}

TEST(WordList, HeldOrReadAgainItFindsTheSameWords) {
  const std::string list = "// memory managers\r\nHIMEM EMM386\r\n// CD-ROM //x\r\nMSCDEX";
  const char* texts[] = {"DEVICE=HIMEM.SYS", "LH MSCDEX.EXE", "//X", "EMM38", "", "CD-ROM"};
  for (const dosfs::Sizes& sizes : {dosfs::Sizes{}, RereadingSizes()}) {
    dosfs::FakeDosFiles files(sizes);
    files.SetFile("include.lst", list);
    textio::OutputStream console = textio::OutputStream::StandardOutput(files);
    std::vector<bool> found;
    ASSERT_EQ(RunUntilEnd([&] {
                WordList words(files, console, "include.lst");
                EXPECT_FALSE(words.empty());
                for (const char* text : texts) found.push_back(words.FoundIn(text));
              }),
              0);
    EXPECT_EQ(found, (std::vector<bool>{true, true, false, false, false, true}));
    // Read once to load; a list not held is read again for every test.
    EXPECT_EQ(OpensOf(files, "read INCLUDE.LST"), sizes.word_list_bytes == 0 ? 1 : 7);
  }
}

TEST(WordList, AListOfCommentsAndBlanksIsEmpty) {
  for (const dosfs::Sizes& sizes : {dosfs::Sizes{}, RereadingSizes()}) {
    dosfs::FakeDosFiles files(sizes);
    files.SetFile("remove.lst", " //a b// \r\n\t\r\n");
    textio::OutputStream console = textio::OutputStream::StandardOutput(files);
    RunUntilEnd([&] {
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
      {"missing", dosfs::Sizes{}, true, 0, "\r\n***Error opening file: remove.lst***\r\n"},
      {"unreadable", dosfs::Sizes{}, false, 1, "\r\n***Error reading file: remove.lst***\r\n"},
      // Read whole at the load (reads 1 and 2), then again for the test.
      {"unreadable when read again", RereadingSizes(), false, 3,
       "\r\n***Error reading file: remove.lst***\r\n"},
  };
  for (const Case& c : cases) {
    dosfs::FakeDosFiles files(c.sizes);
    files.SetFile("remove.lst", "SMARTDRV DOSKEY");
    files.FaultsFor("remove.lst").refuse_open = c.refuse_open;
    files.FaultsFor("remove.lst").failing_read = c.failing_read;
    textio::OutputStream console = textio::OutputStream::StandardOutput(files);
    int status = RunUntilEnd([&] {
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
