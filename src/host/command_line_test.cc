#include "host/command_line.h"

#include <gtest/gtest.h>

namespace host {
namespace {

using Action = LaunchRequest::Action;

TEST(CommandLine, MapsDrivesAndTheDataFolder) {
  LaunchRequest request =
      ParseLaunchArguments({"--drive", "c=/m/c", "--drive=A=/m/a", "--data", "/d", "--drive",
                            "C=/m/c2"});
  EXPECT_EQ(request.action, Action::kRun);
  EXPECT_EQ(request.drives.folders.at('C'), "/m/c2");
  EXPECT_EQ(request.drives.folders.at('A'), "/m/a");
  EXPECT_EQ(request.drives.current_folder, "/d");
  EXPECT_EQ(ParseLaunchArguments({}).drives.current_folder, ".");
}

TEST(CommandLine, RejectsWhatItDoesNotKnow) {
  const std::vector<std::vector<std::string>> bad = {
      {"--frobnicate"}, {"extra"}, {"--drive"}, {"--drive", "c"}, {"--drive", "c:/x"},
      {"--drive", "1=/x"}, {"--drive", "cc=/x"}, {"--drive", "c="}, {"--data"}, {"--data="},
  };
  for (const auto& arguments : bad) {
    LaunchRequest request = ParseLaunchArguments(arguments);
    EXPECT_EQ(request.action, Action::kBadUsage) << arguments[0];
    EXPECT_FALSE(request.problem.empty());
    EXPECT_EQ(request.problem.find('\n'), std::string::npos);
  }
  EXPECT_EQ(ParseLaunchArguments({"--help"}).action, Action::kHelp);
  EXPECT_EQ(ParseLaunchArguments({"--drive", "c=/x", "--version"}).action, Action::kVersion);
}

TEST(CommandLine, RefusesTheFloppyInTheMachinesFolder) {
  LaunchRequest request = ParseLaunchArguments({"--drive", "c=.", "--drive", "a=./"});
  EXPECT_EQ(request.action, Action::kBadUsage);
  EXPECT_NE(request.problem.find("same folder"), std::string::npos);
  EXPECT_EQ(ParseLaunchArguments({"--drive", "c=.", "--drive", "a=/"}).action, Action::kRun);
}

TEST(CommandLine, NotesDrivesWithoutAFolder) {
  DriveMap drives;
  EXPECT_EQ(MissingDriveNotes(drives).size(), 2u);
  drives.folders['C'] = ".";
  drives.folders['A'] = "./no such folder here";
  std::vector<std::string> notes = MissingDriveNotes(drives);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("--drive a="), std::string::npos);
}

}  // namespace
}  // namespace host
