#include <cstdio>
#include <string>
#include <vector>

#include "dialogue/dialogue.h"
#include "dialogue/launcher.h"
#include "dosfs/host_dos_files.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  dialogue::LaunchRequest request = dialogue::ParseLaunchArguments(arguments);
  switch (request.action) {
    case dialogue::LaunchRequest::Action::kHelp:
      std::fputs(dialogue::UsageText().c_str(), stdout);
      return 0;
    case dialogue::LaunchRequest::Action::kVersion:
      std::fputs(dialogue::VersionText().c_str(), stdout);
      return 0;
    case dialogue::LaunchRequest::Action::kBadUsage:
      std::fprintf(stderr, "startwright: %s\n", request.problem.c_str());
      return dialogue::kBadUsageStatus;
    case dialogue::LaunchRequest::Action::kRun:
      break;
  }
  for (const std::string& note : dialogue::MissingDriveNotes(request.drives)) {
    std::fprintf(stderr, "%s\n", note.c_str());
  }
  dosfs::HostDosFiles files(request.drives);
  return dialogue::RunStartwright(files);
}
