#include "host/launch.h"

#include <cstdio>
#include <optional>

#include "host/command_line.h"
#include "host/data_folder.h"

namespace host {

namespace {

// --help and --version are output like any other: a failed write fails.
int Show(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fputs("startwright: cannot write to standard output\n", stderr);
  return kOutputFailureStatus;
}

}  // namespace

int Launch(const std::vector<std::string>& arguments, const std::string& program_path,
           const std::function<int(const DriveMap&)>& run) {
  const std::string data_folder = DefaultDataFolder(program_path);
  LaunchRequest request = ParseLaunchArguments(arguments, data_folder);
  std::optional<std::string> problem;
  switch (request.action) {
    case LaunchRequest::Action::kHelp:
      return Show(UsageText(data_folder));
    case LaunchRequest::Action::kVersion:
      return Show(VersionText());
    case LaunchRequest::Action::kBadUsage:
      problem = request.problem;
      break;
    case LaunchRequest::Action::kRun:
      problem = FolderProblem(request.drives);
      break;
  }
  if (problem) {
    std::fprintf(stderr, "startwright: %s\n", problem->c_str());
    return kBadUsageStatus;
  }
  return run(request.drives);
}

}  // namespace host
