#include "builder/word_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "dosfs/fake_dos_files.h"
#include "fake_run.h"

namespace builder {
namespace {

// A platform that holds no word list in memory: every test reads the file.
constexpr dosfs::Sizes kRereadingSizes = {
    .read_buffer = 64,
    .write_block = 64,
    .line_piece = dosfs::kAnySize,
    .held_words = dosfs::HeldWords::kMatcher,
    .held_word_bytes = 1,
    .matcher_table_cells = 0,
    .memory_reserve = 0,
};

long OpensOf(const dosfs::FakeDosFiles& files, const std::string& entry) {
  return std::count(files.log().begin(), files.log().end(), entry);
}

// Far word lists that hold at most `room` words in all, as a platform's
// memory beyond its own that runs out; they answer with a plain search.
class FakeFarWordLists : public dosfs::FarWordLists {
 public:
  explicit FakeFarWordLists(std::size_t room) : room_(room) {}

  List Begin() override {
    lists_.emplace_back();
    live_.push_back(true);
    return static_cast<List>(lists_.size() - 1);
  }
  bool Add(List list, std::string_view word) override {
    EXPECT_TRUE(live_.at(list)) << "a word added to a released list";
    if (words_held() == room_) {
      Release(list);
      return false;
    }
    lists_[list].emplace_back(word);
    return true;
  }
  bool Finish(List list) override {
    EXPECT_TRUE(live_.at(list));
    return true;
  }
  bool FoundIn(List list, std::string_view text) override {
    EXPECT_TRUE(live_.at(list)) << "a released list asked about";
    ++questions_;
    for (const std::string& word : lists_[list]) {
      if (text.find(word) != std::string_view::npos) return true;
    }
    return false;
  }
  void Release(List list) override {
    EXPECT_TRUE(live_.at(list)) << "a list released twice";
    live_[list] = false;
    lists_[list].clear();
  }

  long live_lists() const { return std::count(live_.begin(), live_.end(), true); }
  long questions() const { return questions_; }

 private:
  std::size_t words_held() const {
    std::size_t held = 0;
    for (const auto& list : lists_) held += list.size();
    return held;
  }

  std::size_t room_;
  std::vector<std::vector<std::string>> lists_;
  std::vector<bool> live_;
  long questions_ = 0;
};

class FilesWithFarLists : public dosfs::FakeDosFiles {
 public:
  FilesWithFarLists(const dosfs::Sizes& sizes, FakeFarWordLists& far) : FakeDosFiles(sizes, &far) {}
};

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

TEST(WordList, HeldFarAListIsReadOnceAndElseHeldAsTheFarMemoryAllows) {
  const std::string list = "// memory managers\r\nHIMEM EMM386\r\n// CD-ROM //x\r\nMSCDEX";
  const char* texts[] = {"DEVICE=HIMEM.SYS", "LH MSCDEX.EXE", "//X", "EMM38", "", "CD-ROM"};
  struct Case {
    const char* what;
    std::size_t room;  // words the far memory holds
    dosfs::Sizes sizes;
    long opens;      // of the list, for loading it and for six tests
    long questions;  // to the far list
  } cases[] = {
      {"held far: read once", 100, dosfs::kDosSizes, 1, 6},
      {"far memory full at once: plain words", 0, dosfs::kDosSizes, 2, 0},
      {"far memory full part-way: plain words", 3, dosfs::kDosSizes, 2, 0},
      {"far memory full part-way: read for every test", 3, kRereadingSizes, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFarWordLists far(c.room);
    FilesWithFarLists files(c.sizes, far);
    files.SetFile("include.lst", list);
    textio::OutputStream console = textio::OutputStream::StandardOutput(files);
    std::vector<bool> found;
    ASSERT_EQ(RunUntilEnd(files, [&] {
                WordList words(files, console, "include.lst");
                for (const char* text : texts) found.push_back(words.FoundIn(text));
                EXPECT_EQ(far.live_lists(), c.questions > 0 ? 1 : 0);
              }),
              0);
    EXPECT_EQ(found, (std::vector<bool>{true, true, false, false, false, true}));
    EXPECT_EQ(OpensOf(files, "read INCLUDE.LST"), c.opens);
    EXPECT_EQ(far.questions(), c.questions);
    EXPECT_EQ(far.live_lists(), 0) << "the far list outlives its word list";
  }
}

TEST(WordList, AnEmptyListHoldsNoFarMemoryAndFindsNothing) {
  FakeFarWordLists far(100);
  FilesWithFarLists files(dosfs::kDosSizes, far);
  files.SetFile("remove.lst", " //a b// \r\n\t\r\n");
  textio::OutputStream console = textio::OutputStream::StandardOutput(files);
  RunUntilEnd(files, [&] {
    WordList words(files, console, "remove.lst");
    EXPECT_TRUE(words.empty());
    EXPECT_EQ(far.live_lists(), 0);
    EXPECT_FALSE(words.FoundIn("A B"));
  });
  EXPECT_EQ(OpensOf(files, "read REMOVE.LST"), 1);
  EXPECT_EQ(far.questions(), 0);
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
