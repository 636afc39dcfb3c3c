// Answers given on the command line: each takes the place of its question's
// read, and the run is that of the same answers piped in, byte for byte.
#include <gtest/gtest.h>

#include "expected_console.h"
#include "host/command_line.h"
#include "program_under_test.h"
#include "scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = STARTWRIGHT_SOURCE_DIR;

// What a run on an example machine showed and wrote.
struct Outcome {
  ProcessResult result;
  std::string autoexec, config;
};

Outcome RunOnExample(const std::string& machine, const std::vector<std::string>& options,
                     const std::string& input) {
  ScopedTempDir floppy;
  std::vector<std::string> arguments = {"--drive", "c=" + (kSource / "examples" / machine).string(),
                                        "--drive", "a=" + floppy.path().string(),
                                        "--data", (kSource / "data").string()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  Outcome outcome{RunProgram(arguments, input), "", ""};
  outcome.autoexec = ReadFileAnyCase(floppy.path(), "autoexec.bat");
  outcome.config = ReadFileAnyCase(floppy.path(), "config.sys");
  return outcome;
}

TEST(GivenAnswers, AnswersGivenAsOptionsGiveWhatTheSameAnswersPipedGive) {
  SKIP_ON(Platform::kDos, "the DOS program takes no options");
  struct Case {
    std::vector<std::string> options;
    std::string rest;   // what is still piped in
    std::string piped;  // the same answers, all piped in
  } cases[] = {
      {{"--windows95=yes", "--cd-rom=yes", "--game=3"}, "", "y\ny\n3\n"},
      {{"--windows95=N", "--cd-rom=Y", "--game=9"}, "", "n\ny\n9\n"},
      {{"--game", "9"}, "y\ny\n", "y\ny\n9\n"},
      {{"--windows95=y"}, "n 5\n", "y\nn\n5\n"},
      {{"--cd-rom=no", "--windows95=no"}, "2\n", "n\nn\n2\n"},
      // What stands on standard input is not read for an answer given.
      {{"--windows95=no", "--cd-rom=no", "--game=2"}, "y\ny\n3\n", "n\nn\n2\n"},
      // Nor is an end of input met: both questions without an answer count as no.
      {{"--game=4"}, "", "n\nn\n4\n"},
  };
  for (const char* machine : {"plain-dos", "menu-dos"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(machine) + " " + c.options[0] + " " + c.piped);
      Outcome given = RunOnExample(machine, c.options, c.rest);
      Outcome piped = RunOnExample(machine, {}, c.piped);
      EXPECT_EQ(given.result.status, 0);
      EXPECT_EQ(given.result.status, piped.result.status);
      EXPECT_EQ(given.result.out, piped.result.out);
      EXPECT_EQ(given.result.err, piped.result.err);
      EXPECT_EQ(given.autoexec, piped.autoexec);
      EXPECT_EQ(given.config, piped.config);
      EXPECT_NE(given.config, "<none>");
    }
  }
}

TEST(GivenAnswers, ABadAnswerOrOneGivenTwiceIsRefusedBeforeAnyQuestion) {
  SKIP_ON(Platform::kDos, "the DOS program takes no options");
  struct Case {
    std::vector<std::string> options;
    const char* error;
  } cases[] = {
      {{"--game=12"}, "--game takes a number from 1 to 9, not '12'"},
      {{"--game=-1"}, "--game takes a number from 1 to 9, not '-1'"},
      {{"--windows95=maybe"}, "--windows95 takes yes or no, not 'maybe'"},
      {{"--cd-rom=y", "--cd-rom=y"}, "--cd-rom given twice"},
      {{"--game=1", "--", "2"}, "unexpected operand '2' (try --help)"},
  };
  for (const Case& c : cases) {
    ScopedTempDir floppy;
    std::vector<std::string> arguments = {"--drive", "c=" + (kSource / "examples/plain-dos").string(),
                                          "--drive", "a=" + floppy.path().string()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ProcessResult result = RunProgram(arguments, "n\nn\n2\n");
    EXPECT_EQ(result.status, 2) << c.error;
    EXPECT_EQ(result.out, "") << c.error;
    EXPECT_EQ(result.err, std::string("startwright: ") + c.error + "\n");
    EXPECT_TRUE(fs::is_empty(floppy.path())) << c.error;
  }
}

TEST(GivenAnswers, TheGameListNeedsNoDrives) {
  SKIP_ON(Platform::kDos, "the DOS program takes no options");
  const std::string line_break = TestedPlatform() == Platform::kWindows ? "\r\n" : "\n";
  ProcessResult result = RunProgram({"--list-games"}, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  std::string expected;
  for (const char* row : {" 1.  Zandor Run or other protected mode game",
                          " 2.  Quellwing 4.2, Quellwing Prime, Tarsk 61, or Vesper",
                          " 3.  Borvo: Grey Halls or Borvo: Second Wave", " 4.  Tamsk Ascendant",
                          " 5.  Gyre of Nolt or Velin Watch", " 6.  Pimlo Circuit III",
                          " 7.  Dorra Vale 96 ", " 8.  Nerru Gate ",
                          " 9.  Gostar, Hollin Reach 3100, or Marl Deep 3150 "}) {
    expected += row + line_break;
  }
  EXPECT_EQ(result.out, expected);
  // The menu shows the same rows.
  ProcessResult run = RunOnExample("plain-dos", {}, "n\nn\n2\n").result;
  for (std::size_t at = 0; at < expected.size();) {
    std::size_t end = expected.find(line_break, at);
    EXPECT_NE(run.out.find("\r\n" + expected.substr(at, end - at) + "\r\n"), std::string::npos);
    at = end + line_break.size();
  }
}

TEST(GivenAnswers, SlashQuestionIsHelpOnWindowsAndAnUnknownOptionElsewhere) {
  SKIP_ON(Platform::kDos, "the DOS program takes no options");
  ProcessResult result = RunProgram({"/?"}, "");
  if (TestedPlatform() == Platform::kWindows) {
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with("Usage: startwright --drive c=FOLDER")) << result.out;
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "startwright: unknown option '/?' (try --help)\n");
  }
}

}  // namespace
