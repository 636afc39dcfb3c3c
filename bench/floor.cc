// The floor for the start-up benchmark: a process that only reads and writes
// what a run of the program reads and writes, and does nothing else with it.
// Usage: floor C_FOLDER A_FOLDER DATA_FOLDER < answers > console
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

std::string Slurp(const std::string& path) {
  std::string bytes;
  int fd = ::open(path.c_str(), O_RDONLY);
  char chunk[65536];
  for (ssize_t n; fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, n);
  if (fd >= 0) ::close(fd);
  return bytes;
}

void Spill(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] ssize_t written = ::write(fd, bytes.data(), bytes.size());
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string c = argv[1], a = argv[2], data = argv[3];
  std::string console = Slurp("/dev/stdin");
  const char* sources[] = {"/AUTOEXEC.BAT", "/CONFIG.SYS"};
  const char* floppy[] = {"/autoexec.bat", "/config.sys"};
  for (int run = 0; run < 2; ++run) {
    std::string out = Slurp(data + "/boot.dat") + Slurp(c + sources[run]) +
                      Slurp(data + "/include.lst") + Slurp(data + "/remove2.lst");
    Spill(a + "/startwr.tmp", out);
    ::rename((a + "/startwr.tmp").c_str(), (a + floppy[run]).c_str());
  }
  [[maybe_unused]] ssize_t shown = ::write(1, console.data(), console.size());
  return 0;
}
