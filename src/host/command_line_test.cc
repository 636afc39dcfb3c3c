#include "host/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "scoped_temp_dir.h"

namespace host {
namespace {

using Action = LaunchRequest::Action;

TEST(CommandLine, MapsDrivesAndTheDataFolder) {
  LaunchRequest request = ParseLaunchArguments(
      {"--drive", "c=/m/c", "--drive=A=/m/a", "--data", "/d", "--drive", "d=/m/d"}, "/default");
  EXPECT_EQ(request.action, Action::kRun);
  EXPECT_EQ(request.drives.folders,
            (std::map<char, std::string>{{'A', "/m/a"}, {'C', "/m/c"}, {'D', "/m/d"}}));
  EXPECT_EQ(request.drives.current_folder, "/d");
  EXPECT_EQ(ParseLaunchArguments({"--data=/e"}, "/default").drives.current_folder, "/e");
  EXPECT_EQ(ParseLaunchArguments({}, "/default").drives.current_folder, "/default");
}

TEST(CommandLine, EveryArgumentIsCheckedEvenBesideHelp) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    const char* problem;
  } cases[] = {
      {{"--help"}, Action::kHelp, ""},
      {{"-h", "--drive", "c=/x"}, Action::kHelp, ""},
      {{"--drive", "c=/x", "--version"}, Action::kVersion, ""},
      {{"--version", "--help"}, Action::kHelp, ""},
      {{"--help", "--bogus"}, Action::kBadUsage, "unknown option '--bogus' (try --help)"},
      {{"--bogus", "--help"}, Action::kBadUsage, "unknown option '--bogus' (try --help)"},
      {{"extra"}, Action::kBadUsage, "unknown option 'extra' (try --help)"},
      {{"--drive"}, Action::kBadUsage, "--drive needs a value (try --help)"},
      {{"--drive", "c"}, Action::kBadUsage, "--drive wants LETTER=FOLDER, got 'c'"},
      {{"--drive", "c:/x"}, Action::kBadUsage, "--drive wants LETTER=FOLDER, got 'c:/x'"},
      {{"--drive", "1=/x"}, Action::kBadUsage, "--drive wants a drive letter A to Z, got '1=/x'"},
      {{"--drive", "cc=/x"}, Action::kBadUsage, "--drive wants LETTER=FOLDER, got 'cc=/x'"},
      {{"--drive", "c="}, Action::kBadUsage, "--drive wants LETTER=FOLDER, got 'c='"},
      {{"--data"}, Action::kBadUsage, "--data needs a value (try --help)"},
      {{"--data="}, Action::kBadUsage, "--data needs a folder"},
      {{"--drive", "c=/x", "--drive", "C=/y"}, Action::kBadUsage, "drive C: given twice"},
      {{"--help", "--drive=a=/x", "--drive", "a=/x"}, Action::kBadUsage, "drive A: given twice"},
      {{"--list-games", "--drive", "c=/x"}, Action::kListGames, ""},
      {{"--list-games", "--help"}, Action::kHelp, ""},
      {{"--", "--help"}, Action::kBadUsage, "unexpected operand '--help' (try --help)"},
      {{"--drive", "c=/x", "--", "a=/y"}, Action::kBadUsage, "unexpected operand 'a=/y' (try --help)"},
      {{"--drive", "c=/x", "--"}, Action::kRun, ""},
      {{"/?"}, Action::kBadUsage, "unknown option '/?' (try --help)"},
  };
  for (const Case& c : cases) {
    LaunchRequest request = ParseLaunchArguments(c.arguments, "/default");
    EXPECT_EQ(request.action, c.action) << c.arguments[0];
    EXPECT_EQ(request.problem, c.problem) << c.arguments[0];
  }
}

TEST(CommandLine, SlashQuestionIsHelpWhereThePlatformTakesIt) {
  EXPECT_EQ(ParseLaunchArguments({"/?"}, "/default", {.slash_question = true}).action, Action::kHelp);
  EXPECT_EQ(ParseLaunchArguments({"--drive", "c=/x", "/?"}, "/default", {.slash_question = true}).action,
            Action::kHelp);
  EXPECT_EQ(ParseLaunchArguments({"/?"}, "/default").action, Action::kBadUsage);
}

TEST(CommandLine, AnswersGivenAsOptionsAreTakenOrRefusedBeforeAnyQuestion) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<char> windows95, cd_rom;
    std::optional<std::int16_t> game;
    const char* problem;
  } cases[] = {
      {{}, {}, {}, {}, ""},
      {{"--windows95=yes", "--cd-rom=no", "--game=1"}, 'y', 'n', 1, ""},
      {{"--windows95=Y", "--cd-rom=YES", "--game", "9"}, 'y', 'y', 9, ""},
      {{"--windows95", "n", "--cd-rom=No"}, 'n', 'n', {}, ""},
      {{"--cd-rom=nO", "--game=07"}, {}, 'n', 7, ""},
      {{"--game=12"}, {}, {}, {}, "--game takes a number from 1 to 9, not '12'"},
      {{"--game=0"}, {}, {}, {}, "--game takes a number from 1 to 9, not '0'"},
      {{"--game=00"}, {}, {}, {}, "--game takes a number from 1 to 9, not '00'"},
      {{"--game=+3"}, {}, {}, {}, "--game takes a number from 1 to 9, not '+3'"},
      {{"--game=0x1"}, {}, {}, {}, "--game takes a number from 1 to 9, not '0x1'"},
      {{"--game= 3"}, {}, {}, {}, "--game takes a number from 1 to 9, not ' 3'"},
      {{"--game="}, {}, {}, {}, "--game takes a number from 1 to 9, not ''"},
      {{"--game"}, {}, {}, {}, "--game needs a value (try --help)"},
      {{"--windows95=maybe"}, {}, {}, {}, "--windows95 takes yes or no, not 'maybe'"},
      {{"--cd-rom=ye"}, {}, {}, {}, "--cd-rom takes yes or no, not 'ye'"},
      {{"--cd-rom="}, {}, {}, {}, "--cd-rom takes yes or no, not ''"},
      {{"--game=2", "--game=2"}, {}, {}, {}, "--game given twice"},
      {{"--windows95=y", "--windows95", "y"}, {}, {}, {}, "--windows95 given twice"},
      {{"--help", "--cd-rom=n", "--cd-rom=y"}, {}, {}, {}, "--cd-rom given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    LaunchRequest request = ParseLaunchArguments(c.arguments, "/default");
    EXPECT_EQ(request.problem, c.problem);
    if (*c.problem != '\0') {
      EXPECT_EQ(request.action, Action::kBadUsage);
      continue;
    }
    EXPECT_EQ(request.action, Action::kRun);
    EXPECT_EQ(request.answers.windows95, c.windows95);
    EXPECT_EQ(request.answers.cd_rom, c.cd_rom);
    EXPECT_EQ(request.answers.game, c.game);
  }
}

TEST(CommandLine, TheGameListIsTheMenusRowsALine) {
  const std::string list = GameListText();
  EXPECT_TRUE(list.starts_with(" 1.  Zandor Run or other protected mode game\n 2.  Quellwing"));
  EXPECT_TRUE(list.ends_with("\n 9.  Gostar, Hollin Reach 3100, or Marl Deep 3150 \n"));
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 9);
}

TEST(CommandLine, FoldersThatAreNotThereAreRefusedBeforeTheProgramRuns) {
  ScopedTempDir dir;
  const std::string c = dir.Folder("c").string();
  const std::string a = dir.Folder("a").string();
  const std::string data = dir.Folder("data").string();
  const std::string file = dir.Write("file.txt", "").string();
  const std::string missing = (dir.path() / "missing").string();
  struct Case {
    std::map<char, std::string> folders;
    std::string data;
    std::string problem;  // empty: none
  } cases[] = {
      {{{'A', a}, {'C', c}}, data, ""},
      {{{'A', a}, {'C', c}, {'D', c + "/.."}}, data, ""},
      {{{'A', a}}, data, "drive C: has no folder; map one with --drive c=FOLDER"},
      {{{'C', c}}, data, "drive A: has no folder; map one with --drive a=FOLDER"},
      {{{'A', missing}, {'C', c}}, data, "drive A: folder '" + missing + "' does not exist"},
      // A file is taken for a disk image, and judged when it is opened.
      {{{'A', a}, {'C', file}}, data, ""},
      {{{'A', a}, {'C', c}, {'E', missing}}, data,
       "drive E: folder '" + missing + "' does not exist"},
      {{{'A', a}, {'C', c}}, missing, "data folder '" + missing + "' does not exist"},
      {{{'A', a}, {'C', c}}, file, "data folder '" + file + "' is not a folder"},
      {{{'A', c + "/"}, {'C', c}}, data,
       "drives A: and C: are the same folder; the floppy's files would overwrite the "
       "machine's own"},
  };
  for (const Case& c : cases) {
    DriveMap drives{c.folders, c.data};
    EXPECT_EQ(FolderProblem(drives, DefaultSystem()).value_or(""), c.problem) << c.problem;
  }
}

TEST(CommandLine, TheHelpNamesTheDataFolderItWouldUse) {
  const std::string help = UsageText("/opt/startwright/share/startwright");
  EXPECT_NE(help.find("default:\n                         /opt/startwright/share/startwright\n"),
            std::string::npos);
  EXPECT_NE(help.find("  -h, --help "), std::string::npos);
  EXPECT_EQ(VersionText(), std::string("startwright ") + STARTWRIGHT_VERSION +
                               "\n"
                               "Copyright (C) 2026 the Startwright developers\n"
                               "License MIT <https://opensource.org/licenses/MIT>.\n"
                               "This is free software: you are free to change and redistribute it.\n"
                               "There is NO WARRANTY, to the extent permitted by law.\n");
}

}  // namespace
}  // namespace host
