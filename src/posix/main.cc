#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dialogue/dialogue.h"
#include "host/host_platform.h"
#include "host/launch.h"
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
  return host::Launch(std::vector<std::string>(argv + 1, argv + argc),
                      host::RunningProgramPath(argv[0]), [](const host::DriveMap& drives) {
                        posix::PosixDosFiles::CatchSignals();
                        posix::PosixDosFiles files(drives);
                        return dialogue::RunStartwright(files);
                      });
}
