// The DOS build under DOSBox: the same machines run through it and through
// this tree's host build must give the same console output, exit status and
// floppy, byte for byte; past its memory it must report and leave the floppy
// as it was. Runs only with STARTWRIGHT_TEST_PLATFORM=dos.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dos_floppies.h"
#include "expected_console.h"
#include "program_under_test.h"
#include "scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = STARTWRIGHT_SOURCE_DIR;

// How many lines of `text` have at least `length` bytes before their end.
int LinesOfAtLeast(const std::string& text, std::size_t length) {
  int count = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    std::size_t bytes = end - start - (end > start && text[end - 1] == '\r' ? 1 : 0);
    count += bytes >= length ? 1 : 0;
    start = end + 1;
  }
  return count;
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  Floppy floppy;
};

// One machine (drive C and the data folder) with a floppy for each build,
// both starting from the same files.
class TwinMachine {
 public:
  // Starts from a bundled example machine and the bundled data files.
  explicit TwinMachine(const std::string& example = "plain-dos") {
    fs::copy(kSource / "examples" / example, dir_.Folder("c"));
    fs::copy(kSource / "data", dir_.Folder("data"));
    dir_.Folder("a-dos");
    dir_.Folder("a-host");
  }

  void Write(const std::string& relative, const std::string& contents) const {
    dir_.Write(relative, contents);
  }
  void Append(const std::string& relative, const std::string& text) const {
    dir_.Write(relative, ReadWholeFile(dir_.path() / relative) + text);
  }
  void Remove(const std::string& relative) const { fs::remove(dir_.path() / relative); }
  void WriteFloppy(const std::string& name, const std::string& contents) const {
    dir_.Write("a-dos/" + name, contents);
    dir_.Write("a-host/" + name, contents);
  }
  const fs::path& path() const { return dir_.path(); }

  Outcome RunDos(const std::string& input) const { return Run("a-dos", input, true); }
  Outcome RunHost(const std::string& input, const std::vector<std::string>& options = {}) const {
    return Run("a-host", input, false, options);
  }

 private:
  Outcome Run(const std::string& floppy, const std::string& input, bool dos,
              const std::vector<std::string>& options = {}) const {
    std::vector<std::string> arguments = {"--drive", "c=" + (dir_.path() / "c").string(),
                                          "--drive", "a=" + (dir_.path() / floppy).string(),
                                          "--data",  (dir_.path() / "data").string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    ProcessResult result = dos ? RunProgram(arguments, input)
                               : RunProcess(STARTWRIGHT_BINARY, arguments, input);
    return {result.status, result.out, result.err, ReadFloppyFolder(dir_.path() / floppy)};
  }

  ScopedTempDir dir_;
};

// Runs the machine through both builds and expects the same result; gives
// the host build's, so that a case can check it shows what it is about.
// The host build takes `input`, or, where they are given, the same answers
// as `options`.
Outcome ExpectSameAsHost(const TwinMachine& machine, const std::string& input,
                         const std::vector<std::string>& options = {}) {
  Outcome host = machine.RunHost(options.empty() ? input : "", options);
  Outcome dos = machine.RunDos(input);
  EXPECT_EQ(dos.status, host.status);
  EXPECT_TRUE(dos.out == host.out) << "console output differs; DOS ends with "
                                   << dos.out.substr(dos.out.size() - std::min<std::size_t>(dos.out.size(), 200));
  EXPECT_EQ(dos.err, "");
  EXPECT_EQ(NamesOn(dos.floppy), NamesOn(host.floppy));
  for (const auto& [name, contents] : host.floppy) {
    EXPECT_TRUE(dos.floppy[name] == contents) << name << " differs";
  }
  return host;
}

// A line of `length` bytes: `start`, then words of `letter` and a number.
std::string LongLine(const std::string& start, std::size_t length, char letter = 'W') {
  std::string line = start;
  for (int i = 0; line.size() < length; ++i) line += ' ' + (letter + std::to_string(i));
  line.resize(length);
  return line;
}

// `count` distinct upper-case words of eight letters; another `seed` gives
// words of neither set. Their first two letters fall in twelve groups, as
// the DOS build sorts the words it holds, so that both the groups and the
// words within one are searched.
std::vector<std::string> Words(int count, int seed) {
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) {
    std::string word = {static_cast<char>('A' + i % 4), static_cast<char>('A' + i % 3)};
    for (int n = i * 7919 + seed, digit = 0; digit < 6; ++digit, n /= 26) {
      word += static_cast<char>('A' + n % 26);
    }
    words.push_back(word);
  }
  return words;
}

std::string OnePerLine(const std::vector<std::string>& words) {
  std::string lines;
  for (const std::string& word : words) lines += word + "\r\n";
  return lines;
}

class DosBuild : public testing::Test {
 protected:
  void SetUp() override {
    if (TestedPlatform() != Platform::kDos) GTEST_SKIP() << "runs only against the DOS build";
  }
};

TEST_F(DosBuild, TheExampleMachinesAndTheirFailuresGiveWhatTheHostBuildGives) {
  struct Case {
    const char* machine;
    const char* input;
    const char* removed;  // a file of the machine taken away first, or nullptr
  } cases[] = {
      {"plain-dos", "n\nn\n12\n", nullptr},         {"menu-dos", "y\r\ny\r\n9\r\n", nullptr},
      {"menu-dos", "n\nn\n2\n", "data/boot.dat"},   {"plain-dos", "n y 2", "data/remove.lst"},
      {"plain-dos", "y n 3", "c/CONFIG.SYS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.machine) + " " + c.input + (c.removed ? c.removed : ""));
    TwinMachine machine(c.machine);
    machine.WriteFloppy("AUTOEXEC.BAT", "old start-up file\r\n");
    machine.WriteFloppy("config.sys", "old system file\r\n");
    if (c.removed) machine.Remove(c.removed);
    ExpectSameAsHost(machine, c.input);
  }
}

TEST_F(DosBuild, LinesOf4096CharactersInEveryFileGiveWhatTheHostBuildGives) {
  TwinMachine machine;
  // The machine's long lines hold an included word and none of the removed
  // ones, so that they reach the floppy whole.
  machine.Append("c/AUTOEXEC.BAT", LongLine("lh c:\\mouse\\mouse.com", 4096) + "\r\n" +
                                       LongLine("set blaster=a220", 4097) + "\n");
  machine.Append("c/CONFIG.SYS", LongLine("devicehigh=c:\\sb16\\drv\\ctsb16.sys", 4096) + "\r\n");
  std::string boot = ReadWholeFile(machine.path() / "data/boot.dat");
  boot.insert(boot.find("zandor1.dat]\r\n") + 14, LongLine("REM", 4096) + "\r\n");
  boot.insert(boot.find("quell2.dat]\r\n") + 13, LongLine("REM", 4100) + "\r\n");
  machine.Write("data/boot.dat", boot);
  machine.Append("data/include.lst", LongLine("SB16", 4096) + "\r\n" + std::string(4096, 'Q') + "\r\n");
  machine.Append("data/remove2.lst", LongLine("SMARTDRV", 4096, 'Z') + "\r\n");
  Outcome host = ExpectSameAsHost(machine, "n\nn\n2\n");
  // Every long line reaches the floppy: the machine's and boot.dat's.
  EXPECT_EQ(LinesOfAtLeast(host.floppy["AUTOEXEC.BAT"], 4096), 3);
  EXPECT_EQ(LinesOfAtLeast(host.floppy["CONFIG.SYS"], 4096), 2);
}

TEST_F(DosBuild, LinesOf8000CharactersGiveWhatTheHostBuildGives) {
  for (const char* file : {"c/AUTOEXEC.BAT", "c/CONFIG.SYS"}) {
    SCOPED_TRACE(file);
    TwinMachine machine;
    machine.Append(file, LongLine("lh mouse", 8000) + "\r\n");
    ExpectSameAsHost(machine, "n\ny\n2\n");
  }
}

TEST_F(DosBuild, SourceLinesOfAnyLengthGiveWhatTheHostBuildGives) {
  // Each file gets three lines of the length: one kept, its included word
  // at its end; one with an included word first and a removed one at its
  // end; one with no included word.
  for (std::size_t length : {18000, 64 * 1024, 1024 * 1024}) {
    for (const char* file : {"c/AUTOEXEC.BAT", "c/CONFIG.SYS"}) {
      SCOPED_TRACE(std::string(file) + ", lines of " + std::to_string(length));
      TwinMachine machine;
      machine.Append(file, LongLine("rem", length - 6) + " mouse\r\n" +
                               LongLine("lh mouse", length - 7) + " doskey\r\n" +
                               LongLine("rem", length) + "\r\n");
      Outcome host = ExpectSameAsHost(machine, "n\nn\n2\n");
      EXPECT_EQ(LinesOfAtLeast(host.floppy[fs::path(file).filename().string()], length), 1);
    }
  }
}

TEST_F(DosBuild, FilesWithCarriageReturnsForLineEndsGiveWhatTheHostBuildGives) {
  // Every carriage return is dropped, so each file is one line of some
  // 40 KB: the start-up file's holds an included word and no removed one.
  TwinMachine machine;
  std::string startup, system;
  for (int i = 0; startup.size() < 40000; ++i) {
    startup += "lh c:\\mouse\\mouse.com /n:" + std::to_string(i) + "\r";
    system += "device=c:\\dos\\himem.sys /n:" + std::to_string(i) + "\r";
  }
  machine.Write("c/AUTOEXEC.BAT", startup);
  machine.Write("c/CONFIG.SYS", system + "files=30\r");
  Outcome host = ExpectSameAsHost(machine, "n\nn\n2\n");
  EXPECT_EQ(LinesOfAtLeast(host.floppy["AUTOEXEC.BAT"], 38000), 1);
}

TEST_F(DosBuild, ListsOfThousandsOfWordsGiveWhatTheHostBuildGives) {
  // Both are held beyond the program's segment (without room there, one of
  // 1,000 words is held as plain words, one of 3,000 read again for every
  // line). Of the lines added to the machine, a third hold an included
  // word (kept), a third one of each list (removed), and a third a word of
  // neither (left out).
  for (int count : {1000, 3000}) {
    SCOPED_TRACE(std::to_string(count) + " words");
    TwinMachine machine;
    std::vector<std::string> included = Words(count, 1);
    std::vector<std::string> removed = Words(count, 2);
    std::vector<std::string> neither = Words(20, 3);
    machine.Write("data/include.lst", "// many words\r\n" + OnePerLine(included) + "MOUSE\r\n");
    machine.Write("data/remove2.lst", OnePerLine(removed) + "SMARTDRV\r\n");
    std::string source;
    for (int i = 0; i < 60; ++i) {
      std::string words = i % 3 == 0 ? included[i * 977 % count]
                          : i % 3 == 1 ? included[i * 977 % count] + " " + removed[i * 131 % count]
                                       : neither[i % 20];
      source += "set x" + std::to_string(i) + "=" + words + "\r\n";
    }
    machine.Append("c/AUTOEXEC.BAT", source);
    Outcome host = ExpectSameAsHost(machine, "n\nn\n2\n");
    const std::string& written = host.floppy["AUTOEXEC.BAT"];
    EXPECT_NE(written.find("SET X57="), std::string::npos);
    EXPECT_EQ(written.find("SET X58="), std::string::npos);
    EXPECT_EQ(written.find("SET X59="), std::string::npos);
  }
}

TEST_F(DosBuild, ListsLargerThanASegmentOrThanAllOfMemoryGiveWhatTheHostBuildGives) {
  // A list of 20,000 words (some 200 KB) is held in the memory beyond the
  // program's segment; one of 70,000 (700 KB) does not fit there and is
  // read again for every line, so the machine has few lines.
  for (int count : {20000, 70000}) {
    SCOPED_TRACE(std::to_string(count) + " words");
    TwinMachine machine;
    std::vector<std::string> included = Words(count, 1);
    machine.Write("data/include.lst", OnePerLine(included) + "MOUSE\r\n");
    machine.Write("c/AUTOEXEC.BAT", "@ECHO OFF\r\nSET A=" + included[count - 1] + "\r\nSET B=" +
                                        included[count / 2] + "X\r\nLH MOUSE\r\nSET C=NONE\r\n");
    machine.Write("c/CONFIG.SYS", "DEVICE=" + included[7] + ".SYS\r\nFILES=30\r\n");
    Outcome host = ExpectSameAsHost(machine, "n\nn\n2\n");
    const std::string& written = host.floppy["AUTOEXEC.BAT"];
    EXPECT_NE(written.find("SET A="), std::string::npos);
    EXPECT_NE(written.find("SET B="), std::string::npos);
    EXPECT_EQ(written.find("SET C="), std::string::npos);
  }
}

TEST_F(DosBuild, PastItsMemoryItReportsAndLeavesTheFloppyAsItWas) {
  // The lines of the machine's own files have no such limit (see
  // SourceLinesOfAnyLengthGiveWhatTheHostBuildGives).
  struct Case {
    const char* file;
    std::string text;
    const char* after;  // the text goes after this line of the file; nullptr: at its end
    const char* report;
    bool while_system_file;  // the report comes after a:\config.sys is begun
  } cases[] = {
      {"data/boot.dat", LongLine("rem", 30000), "[zandor1.dat]\r\n", "boot.dat", false},
      {"data/include.lst", "MOUSE " + std::string(30000, 'Q'), nullptr, "include.lst", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TwinMachine machine;
    std::string contents = ReadWholeFile(machine.path() / c.file);
    const std::size_t at = c.after ? contents.find(c.after) + std::strlen(c.after) : contents.size();
    machine.Write(c.file, contents.insert(at, c.text + "\r\n"));
    machine.WriteFloppy("AUTOEXEC.BAT", "old start-up file\r\n");
    machine.WriteFloppy("CONFIG.SYS", "old system file\r\n");
    Floppy before = ReadFloppyFolder(machine.path() / "a-dos");
    Outcome dos = machine.RunDos("n\nn\n2\n");
    EXPECT_EQ(dos.status, 255);
    EXPECT_EQ(dos.out, expected::kQuestions +
                           (c.while_system_file ? expected::kWritingBoth : expected::kWritingStartup) +
                           "\r\n***Not enough memory for file: " + c.report + "***\r\n");
    EXPECT_EQ(dos.floppy, before);
  }
}

TEST_F(DosBuild, LeftoversOfAnEarlierVersionAreNeverTouchedAsOnTheHost) {
  // An earlier version kept no record: its temporary names are files like
  // any other, which a run neither finishes nor removes, whether it ends
  // early (without boot.dat) or puts its own pair in place.
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> floppy;
  } cases[] = {
      {"first fresh file", {{"STARTWR1.NEW", "half\r\n"}, {"AUTOEXEC.BAT", "old\r\n"}}},
      {"both fresh files", {{"STARTWR1.NEW", "new\r\n"}, {"STARTWR2.NEW", "half"},
                            {"AUTOEXEC.BAT", "old\r\n"}, {"CONFIG.SYS", "old\r\n"}}},
      {"first in place", {{"AUTOEXEC.BAT", "new\r\n"}, {"STARTWR1.OLD", "old\r\n"},
                          {"STARTWR2.NEW", "new\r\n"}, {"CONFIG.SYS", "old\r\n"}}},
      {"both in place", {{"AUTOEXEC.BAT", "new\r\n"}, {"STARTWR1.OLD", "old\r\n"},
                         {"CONFIG.SYS", "new\r\n"}, {"startwr2.old", "old\r\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool whole_run : {false, true}) {
      SCOPED_TRACE(whole_run ? "whole run" : "without boot.dat");
      TwinMachine machine;
      for (const auto& [name, contents] : c.floppy) machine.WriteFloppy(name, contents);
      if (!whole_run) machine.Remove("data/boot.dat");
      const Floppy before = ReadFloppyFolder(machine.path() / "a-dos");
      Outcome host = ExpectSameAsHost(machine, "n\nn\n2\n");
      EXPECT_EQ(host.status, whole_run ? 0 : 255);
      for (const auto& [name, contents] : before) {
        if (name.starts_with("STARTWR")) {
          EXPECT_EQ(host.floppy[name], contents) << name;
        }
      }
      if (!whole_run) {
        EXPECT_EQ(host.floppy, before);
      }
    }
  }
}

TEST_F(DosBuild, AReadOnlyFloppyFileIsRefusedAsOnTheHost) {
  TwinMachine machine;
  machine.WriteFloppy("AUTOEXEC.BAT", "old start-up file\r\n");
  machine.WriteFloppy("CONFIG.SYS", "old system file\r\n");
  for (const char* floppy : {"a-dos", "a-host"}) {
    fs::permissions(machine.path() / floppy / "CONFIG.SYS",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  // DOSBox run by root writes whatever the permissions say: run it as nobody.
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody to run DOSBox as";
    for (const auto& entry : fs::recursive_directory_iterator(machine.path())) {
      ASSERT_EQ(::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    ASSERT_EQ(::chown(machine.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ::setenv("STARTWRIGHT_DOSBOX_USER", "nobody", 1);
  }
  Floppy before = ReadFloppyFolder(machine.path() / "a-dos");
  Outcome host = machine.RunHost("n\nn\n2\n");
  Outcome dos = machine.RunDos("n\nn\n2\n");
  ::unsetenv("STARTWRIGHT_DOSBOX_USER");
  EXPECT_EQ(dos.status, 255);
  EXPECT_EQ(dos.out, expected::kQuestions + expected::kWritingBoth +
                         expected::OpenError("a:\\config.sys"));
  EXPECT_EQ(dos.out, host.out);
  EXPECT_EQ(dos.floppy, before);
  EXPECT_EQ(host.floppy, before);
}

// The real start-up files beside the project, each as both of the machine's
// files, in shards so that they run side by side.
class DosCorpus : public testing::TestWithParam<int> {};
constexpr int kCorpusShards = 6;

TEST_P(DosCorpus, RealStartUpFilesGiveWhatTheHostBuildGives) {
  if (TestedPlatform() != Platform::kDos) GTEST_SKIP() << "runs only against the DOS build";
  const fs::path corpus = kSource / ".." / "shared" / "corpus";
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(corpus, error)) {
    std::string name = entry.path().filename().string();
    if (name.ends_with(".sys") || name.ends_with(".bat")) files.push_back(entry.path());
  }
  if (files.empty()) GTEST_SKIP() << "no corpus at " << corpus;
  std::sort(files.begin(), files.end());
  const char* answers[] = {"y\ny\n3\n", "n\nn\n2\n", "n\ny\n9\n"};
  // The host build takes every other file's answers as options.
  const std::vector<std::string> options[] = {{"--windows95=yes", "--cd-rom=yes", "--game=3"},
                                              {"--windows95=no", "--cd-rom=no", "--game=2"},
                                              {"--windows95=n", "--cd-rom=Y", "--game=9"}};
  for (std::size_t i = GetParam(); i < files.size(); i += kCorpusShards) {
    SCOPED_TRACE(files[i].filename().string());
    TwinMachine machine;
    std::string contents = ReadWholeFile(files[i]);
    machine.Write("c/AUTOEXEC.BAT", contents);
    machine.Write("c/CONFIG.SYS", contents);
    ExpectSameAsHost(machine, answers[i % std::size(answers)],
                     i % 2 == 1 ? options[i % std::size(options)] : std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, DosCorpus, testing::Range(0, kCorpusShards));

}  // namespace
