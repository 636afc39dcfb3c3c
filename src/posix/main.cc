#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dialogue/dialogue.h"
#include "host/command_line.h"
#include "posix/posix_dos_files.h"

namespace {

// A standard handle closed at the start is held on the null device, so that
// no file the program opens can take its number.
void HoldStandardHandles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0) ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
}

}  // namespace

int main(int argc, char** argv) {
  HoldStandardHandles();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  host::LaunchRequest request = host::ParseLaunchArguments(arguments);
  switch (request.action) {
    case host::LaunchRequest::Action::kHelp:
      std::fputs(host::UsageText().c_str(), stdout);
      return 0;
    case host::LaunchRequest::Action::kVersion:
      std::fputs(host::VersionText().c_str(), stdout);
      return 0;
    case host::LaunchRequest::Action::kBadUsage:
      std::fprintf(stderr, "startwright: %s\n", request.problem.c_str());
      return host::kBadUsageStatus;
    case host::LaunchRequest::Action::kRun:
      break;
  }
  for (const std::string& note : host::MissingDriveNotes(request.drives)) {
    std::fprintf(stderr, "%s\n", note.c_str());
  }
  posix::PosixDosFiles::CatchSignals();
  posix::PosixDosFiles files(request.drives);
  return dialogue::RunStartwright(files);
}
