#include "builder/word_list_shelf.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dosfs/fake_dos_files.h"
#include "fake_run.h"

namespace builder {
namespace {

long EntriesOf(const dosfs::FakeDosFiles& files, const std::string& entry) {
  return std::count(files.log().begin(), files.log().end(), entry);
}

// The second reading of remove.lst fails: a list that is read again says so.
struct Reread {
  const char* name;
  bool change_between;  // the file is written again (same size) between the takes
  const char* other_removal_list;  // taken for the removal role between the takes, or null
  bool read_again;
};

TEST(WordListShelf, AListIsReadAgainOnlyWhenItChangedOrAnotherTookItsPlace) {
  const Reread cases[] = {
      {"unchanged", false, nullptr, false},
      {"written again", true, nullptr, true},
      {"another list in its place", false, "remove2.lst", true},
  };
  for (const dosfs::Sizes& sizes : {dosfs::kHostSizes, dosfs::kDosSizes}) {
    for (const Reread& c : cases) {
      dosfs::FakeDosFiles files(sizes);
      files.SetFile("remove.lst", "SMARTDRV");
      files.SetFile("remove2.lst", "DOSKEY");
      // Plain words read a list twice to hold it: the reading after both is the failing one.
      const bool plain = sizes.held_words == dosfs::HeldWords::kPlainWords;
      files.FaultsFor("remove.lst").failing_read = plain ? 5 : 3;
      textio::OutputStream console = textio::OutputStream::StandardOutput(files);
      bool found_after = false;
      int status = RunUntilEnd(files, [&] {
        WordListShelf shelf(files, console);
        EXPECT_TRUE(shelf.Take(ListRole::kRemoval, "remove.lst").FoundIn("SMARTDRV.EXE"));
        if (c.change_between) files.SetFile("remove.lst", "SMARTDRV");
        if (c.other_removal_list) shelf.Take(ListRole::kRemoval, c.other_removal_list);
        found_after = shelf.Take(ListRole::kRemoval, "remove.lst").FoundIn("SMARTDRV.EXE");
      });
      EXPECT_EQ(status, c.read_again ? 255 : 0) << c.name;
      EXPECT_EQ(files.console_output(),
                c.read_again ? "\r\n***Error reading file: remove.lst***\r\n" : "")
          << c.name;
      EXPECT_EQ(found_after, !c.read_again) << c.name;
      // Every take opens the file (plain words open it twice to hold it).
      EXPECT_EQ(EntriesOf(files, "read REMOVE.LST"), plain ? 3 : 2)
          << c.name;
    }
  }
}

TEST(WordListShelf, AChangedListIsTakenWithItsNewWords) {
  dosfs::FakeDosFiles files;
  files.SetFile("include.lst", "HIMEM");
  textio::OutputStream console = textio::OutputStream::StandardOutput(files);
  ASSERT_EQ(RunUntilEnd(files, [&] {
              WordListShelf shelf(files, console);
              EXPECT_TRUE(shelf.Take(ListRole::kInclusion, "include.lst").FoundIn("HIMEM.SYS"));
              files.SetFile("include.lst", "MOUSE");
              WordList& changed = shelf.Take(ListRole::kInclusion, "include.lst");
              EXPECT_FALSE(changed.FoundIn("HIMEM.SYS"));
              EXPECT_TRUE(changed.FoundIn("MOUSE.COM"));
            }),
            0);
}

TEST(WordListShelf, AListGoneSinceItWasReadIsReportedWhereItIsOpened) {
  dosfs::FakeDosFiles files;
  files.SetFile("include.lst", "HIMEM");
  textio::OutputStream console = textio::OutputStream::StandardOutput(files);
  int status = RunUntilEnd(files, [&] {
    WordListShelf shelf(files, console);
    shelf.Take(ListRole::kInclusion, "include.lst");
    files.FaultsFor("include.lst").refuse_open = true;
    shelf.Take(ListRole::kInclusion, "include.lst");
    ADD_FAILURE() << "the refused open did not end the program";
  });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(files.console_output(), "\r\n***Error opening file: include.lst***\r\n");
  EXPECT_EQ(files.open_handles(), 0u);
}

}  // namespace
}  // namespace builder
