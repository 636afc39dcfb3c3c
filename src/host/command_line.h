#ifndef STARTWRIGHT_HOST_COMMAND_LINE_H_
#define STARTWRIGHT_HOST_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <vector>

#include "dialogue/dialogue.h"
#include "host/drive_map.h"
#include "host/host_system.h"

namespace host {

// What the host program was asked to do before the program proper starts.
struct LaunchRequest {
  enum class Action { kRun, kHelp, kVersion, kListGames, kBadUsage };
  Action action = Action::kRun;
  DriveMap drives;      // its current folder is the data folder, given or default
  dialogue::GivenAnswers answers;  // those the options give
  std::string problem;  // for kBadUsage: one line saying what is wrong
};

// How a platform's users ask for help besides --help and -h.
struct HelpSpelling {
  bool slash_question = false;  // "/?", as Windows programs take it
};

// Reads the options; `default_data_folder` is the data folder when --data is
// not given. Every argument is checked, so that a bad one is an error even
// beside --help or --version. "--" ends the options: nothing may follow.
LaunchRequest ParseLaunchArguments(const std::vector<std::string>& arguments,
                                   const std::string& default_data_folder,
                                   HelpSpelling help_spelling = {});

// The menu's rows, one to a line, as --list-games shows them.
std::string GameListText();

// What is wrong with the folders of a request to run, said in one line:
// drive C or A without a folder, a drive or data folder that does not exist
// or is not a folder, or drives A and C in one folder. Nothing when all is
// well. Files missing inside the folders are the program's to report.
std::optional<std::string> FolderProblem(const DriveMap& drives, HostSystem& system);

// What is wrong with the drives and the data folder as the user gave them,
// before any is resolved: a path that names a device.
std::optional<std::string> DeviceProblem(const DriveMap& drives, const HostSystem& system);

std::string UsageText(const std::string& default_data_folder);
std::string VersionText();

inline constexpr int kBadUsageStatus = 2;
inline constexpr int kOutputFailureStatus = 1;

}  // namespace host

#endif  // STARTWRIGHT_HOST_COMMAND_LINE_H_
