#include <fcntl.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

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

// A run allocates and frees a few buffers of 64 KB again and again; the C
// library would give the memory back to the system at each free and take
// it again at the next allocation, a system call and fresh pages each time.
void KeepFreedMemory() {
#ifdef __GLIBC__
  ::mallopt(M_TRIM_THRESHOLD, 16 << 20);
  ::mallopt(M_TOP_PAD, 1 << 20);
  ::mallopt(M_MMAP_THRESHOLD, 16 << 20);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  KeepFreedMemory();
  HoldStandardHandles();
  host::HostSystem& system = host::DefaultSystem();
  return host::Launch(std::vector<std::string>(argv + 1, argv + argc), argv[0], system);
}
