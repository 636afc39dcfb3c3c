#include "host/launch.h"

#include <optional>

#include "dialogue/dialogue.h"
#include "dosfs/program_end.h"
#include "host/command_line.h"
#include "host/data_folder.h"
#include "host/drive_opening.h"
#include "host/host_files.h"
#include "host/run_forecast.h"

namespace host {

namespace {

// --help, --version and --list-games are output like any other: a failed
// write fails.
int Show(const std::string& text, HostSystem& system) {
  if (system.WriteStandardOutput(text)) return 0;
  system.WriteErrorLine("startwright: cannot write to standard output");
  return kOutputFailureStatus;
}

// Every folder as the file calls will take it, so that the checks before
// the program and the program itself agree on what each one names.
DriveMap Resolved(DriveMap map, const HostSystem& system) {
  for (auto& [letter, folder] : map.folders) folder = system.ResolvePath(folder);
  map.current_folder = system.ResolvePath(map.current_folder);
  return map;
}

}  // namespace

int Launch(const std::vector<std::string>& arguments, const char* argv0, HostSystem& system) {
  auto default_data_folder = [&] {
    return DefaultDataFolder(system.RunningProgramPath(argv0), system);
  };
  // No --data leaves the data folder empty: --data refuses an empty one.
  LaunchRequest request =
      ParseLaunchArguments(arguments, "", HelpSpelling{system.TakesSlashHelp()});
  std::optional<std::string> problem;
  switch (request.action) {
    case LaunchRequest::Action::kHelp:
      return Show(UsageText(default_data_folder()), system);
    case LaunchRequest::Action::kVersion:
      return Show(VersionText(), system);
    case LaunchRequest::Action::kListGames:
      return Show(GameListText(), system);
    case LaunchRequest::Action::kBadUsage:
      problem = request.problem;
      break;
    case LaunchRequest::Action::kRun:
      if (request.drives.current_folder.empty()) {
        request.drives.current_folder = default_data_folder();
      }
      problem = DeviceProblem(request.drives, system);
      if (problem) break;
      request.drives = Resolved(std::move(request.drives), system);
      problem = FolderProblem(request.drives, system);
      break;
  }
  OpenedDrives opened;
  if (!problem) {
    opened = OpenEveryDrive(request.drives, system);
    problem = opened.problem;
  }
  if (problem) {
    system.WriteErrorLine("startwright: " + *problem);
    return kBadUsageStatus;
  }
  for (const std::string& note : opened.notes) system.WriteErrorLine(note);
  RunOnHost(std::move(opened.drives), system, request.answers);
}

void RunOnHost(Drives drives, HostSystem& system, const dialogue::GivenAnswers& given) {
  system.CatchInterrupts();
  HostFiles files(std::move(drives), system);
  dosfs::ProgramEnd end(system);
  TellForecastStop(files, given);
  dialogue::RunStartwright(files, files, given);
}

}  // namespace host
