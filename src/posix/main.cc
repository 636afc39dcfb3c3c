#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/launch.h"
#include "host/host_system.h"

namespace {

// A standard handle closed at the start is held on the null device, so that
// no file the program opens can take its number. It is opened for reading
// only: reading it ends at once, and writing it fails as writing a closed
// handle does, so that help that cannot be shown is told.
void HoldStandardHandles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0) ::open("/dev/null", O_RDONLY);
  }
}

}  // namespace

int main(int argc, char** argv) {
  HoldStandardHandles();
  host::HostSystem& system = host::DefaultSystem();
  return host::Launch(std::vector<std::string>(argv + 1, argv + argc),
                      system.RunningProgramPath(argv[0]), system);
}
