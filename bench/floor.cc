// The floor for the start-up benchmark: a process that only reads and writes
// what a run of the program reads and writes onto an empty floppy, and
// commits as often as the program must (11 commits, see "What a run writes,
// and what a failed run leaves" in doc/manual.md), and does nothing else with
// it.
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

void CommitFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes `bytes` at the start of the open file and commits it.
void WriteAndCommit(int fd, const std::string& bytes) {
  [[maybe_unused]] ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), 0);
  ::fsync(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string c = argv[1], a = argv[2], data = argv[3];
  std::string console = Slurp("/dev/stdin");
  const std::string record = a + "/STARTWR.REC";
  // The record and its name: 2 commits.
  int record_fd = ::open(record.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  WriteAndCommit(record_fd, "record: writing\r\n");
  CommitFolder(a);
  // The two files, each committed, then their names: 3 commits.
  const char* sources[] = {"/AUTOEXEC.BAT", "/CONFIG.SYS"};
  const char* floppy[] = {"/autoexec.bat", "/config.sys"};
  const char* temporary[] = {"/STARTWR1.NEW", "/STARTWR2.NEW"};
  for (int run = 0; run < 2; ++run) {
    std::string out = Slurp(data + "/boot.dat") + Slurp(c + sources[run]) +
                      Slurp(data + "/include.lst") + Slurp(data + "/remove2.lst");
    int fd = ::open((a + temporary[run]).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    WriteAndCommit(fd, out);
    ::close(fd);
  }
  CommitFolder(a);
  // The record says it swaps; each file takes its name and the record says
  // so: 5 commits.
  WriteAndCommit(record_fd, "record: swapping\r\n");
  for (int run = 0; run < 2; ++run) {
    ::rename((a + temporary[run]).c_str(), (a + floppy[run]).c_str());
    CommitFolder(a);
    WriteAndCommit(record_fd, "record: one more stands\r\n");
  }
  // The record goes: 1 commit.
  ::close(record_fd);
  ::unlink(record.c_str());
  CommitFolder(a);
  [[maybe_unused]] ssize_t shown = ::write(1, console.data(), console.size());
  return 0;
}
