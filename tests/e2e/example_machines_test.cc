// Runs the built program on each bundled example machine with the bundled
// data files and checks the floppy against the expected files kept in
// tests/expected/<machine>/<answers>/.
#include <gtest/gtest.h>

#include "expected_console.h"
#include "program_under_test.h"
#include "scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = STARTWRIGHT_SOURCE_DIR;

struct AnswerSet {
  const char* name;  // also the folder of the expected files
  const char* input;
};

const AnswerSet kAnswerSets[] = {
    {"n-n-1", "n\nn\n1\n"},   {"n-y-2", "n\ny\n2\n"}, {"y-n-2", "y\nn\n2\n"},
    {"y-y-9", "y\r\ny\r\n9\r\n"}, {"n-y-9", "n\ny\n9\n"},
};

void CheckMachine(const std::string& machine, bool has_menu) {
  for (const AnswerSet& answers : kAnswerSets) {
    ScopedTempDir floppy;
    ProcessResult result = RunProgram(
        {"--drive", "c=" + (kSource / "examples" / machine).string(), "--drive",
         "a=" + floppy.path().string(), "--data", (kSource / "data").string()},
        answers.input);
    SCOPED_TRACE(machine + " " + answers.name);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, expected::kQuestions + expected::kWritingBoth +
                              (has_menu ? expected::kWarning : ""));
    fs::path expected_folder = kSource / "tests" / "expected" / machine / answers.name;
    for (const char* file : {"autoexec.bat", "config.sys"}) {
      std::string wanted = ReadWholeFile(expected_folder / file);
      ASSERT_NE(wanted, "<none>") << "missing " << (expected_folder / file);
      EXPECT_EQ(ReadFileAnyCase(floppy.path(), file), wanted) << file;
    }
  }
}

TEST(ExampleMachines, PlainDosMachine) { CheckMachine("plain-dos", false); }

TEST(ExampleMachines, MachineWithAConfigurationMenu) { CheckMachine("menu-dos", true); }

}  // namespace
