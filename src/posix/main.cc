#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/launch.h"
#include "host/host_system.h"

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
  host::HostSystem& system = host::DefaultSystem();
  return host::Launch(std::vector<std::string>(argv + 1, argv + argc),
                      system.RunningProgramPath(argv[0]), system);
}
