// Real machines' start-up files from the shared corpus (beside the project,
// when it is there), each run through the built program with the bundled
// data and checked against the literal filter.
#include <gtest/gtest.h>

#include "dosfs/fake_dos_files.h"
#include "expected_console.h"
#include "fake_run.h"
#include "literal_filter.h"
#include "program_under_test.h"
#include "scoped_temp_dir.h"
#include "whole_lines.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = STARTWRIGHT_SOURCE_DIR;
const fs::path kCorpus = kSource / ".." / "shared" / "corpus";

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(kCorpus, error)) {
    std::string name = entry.path().filename().string();
    if (name.ends_with(".sys") || name.ends_with(".bat")) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The floppy file the bundled data gives for `source` as the given run.
std::string ExpectedFloppyFile(const std::string& source, std::string_view section,
                               std::string_view removal_list, bool* menu_found) {
  dosfs::FakeDosFiles files;
  for (const char* name : {"boot.dat", "include.lst", "remove.lst", "remove2.lst"}) {
    files.SetFile(name, ReadWholeFile(kSource / "data" / name));
  }
  files.SetFile("c:\\source", source);
  CopySectionOnFake(files, section, "a:\\out");
  LiteralFilterResult filtered = LiteralFilter(files, "c:\\source", removal_list);
  *menu_found = filtered.menu_found;
  return *files.Contents("a:\\out") + filtered.kept;
}

struct Answers {
  const char* input;
  std::vector<std::string> options;  // the same answers as options
  const char* system_section;
  const char* startup_list;
  const char* system_list;
};

const Answers kAnswers[] = {
    {"y\ny\n3\n", {"--windows95=y", "--cd-rom=y", "--game=3"}, "borvo3.dat", "remove.lst", "remove.lst"},
    {"n\nn\n2\n", {"--windows95=no", "--cd-rom=no", "--game=2"}, "quell2.dat", "remove2.lst", "remove2.lst"},
    {"n\ny\n9\n", {"--windows95=N", "--cd-rom=YES", "--game=9"}, "gostar2.dat", "remove.lst", "remove2.lst"},
};

TEST(Corpus, RealStartUpFilesGiveWhatTheLiteralFilterGives) {
  std::vector<fs::path> corpus = CorpusFiles();
  if (corpus.empty()) GTEST_SKIP() << "no corpus at " << kCorpus;
  std::size_t round = 0;
  for (const fs::path& file : corpus) {
    const Answers& answers = kAnswers[round % std::size(kAnswers)];
    // Every other turn of the answers gives them as options, where the
    // program takes options.
    const bool as_options =
        round++ / std::size(kAnswers) % 2 == 1 && TestedPlatform() != Platform::kDos;
    SCOPED_TRACE(file.filename().string());
    std::string contents = ReadWholeFile(file);
    ScopedTempDir dir;
    // The file serves as both of the machine's files, in upper-case names.
    dir.Write("c/AUTOEXEC.BAT", contents);
    dir.Write("c/CONFIG.SYS", contents);
    dir.Folder("a");
    std::vector<std::string> arguments = {"--drive", "c=" + (dir.path() / "c").string(), "--drive",
                                          "a=" + (dir.path() / "a").string(), "--data",
                                          (kSource / "data").string()};
    if (as_options) arguments.insert(arguments.end(), answers.options.begin(), answers.options.end());
    ProcessResult result = RunProgram(arguments, as_options ? "" : answers.input);
    bool startup_menu = false, system_menu = false;
    std::string startup =
        ExpectedFloppyFile(contents, "zandor1.dat", answers.startup_list, &startup_menu);
    std::string system =
        ExpectedFloppyFile(contents, answers.system_section, answers.system_list, &system_menu);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, expected::kQuestions + expected::kWritingBoth +
                              (system_menu ? expected::kWarning : ""));
    const std::string written_startup = ReadFileAnyCase(dir.path() / "a", "autoexec.bat");
    const std::string written_system = ReadFileAnyCase(dir.path() / "a", "config.sys");
    EXPECT_EQ(written_startup, startup);
    EXPECT_EQ(written_system, system);
    EXPECT_TRUE(OnlyWholeLines(written_startup) && OnlyWholeLines(written_system));
  }
}

}  // namespace
