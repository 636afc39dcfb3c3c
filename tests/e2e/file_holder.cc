#include "file_holder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "program_under_test.h"

FileHolder::FileHolder(const std::string& program, const std::string& windows_path,
                       int share_mode) {
  const std::string helper =
      (std::filesystem::path(program).parent_path() / "hold_file.exe").string();
  const std::string share = std::to_string(share_mode);
  const std::string loader = WineLoader();
  // Close-on-exec: the program under test and other holders started later
  // must not keep this one's input open.
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC)) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    std::vector<char*> argv = {const_cast<char*>(loader.c_str()),
                               const_cast<char*>(helper.c_str()),
                               const_cast<char*>(windows_path.c_str()),
                               const_cast<char*>(share.c_str()), nullptr};
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  input_ = in[1];
  output_ = out[0];
  if (pid_ > 0 && !WaitForLine("waiting", 60)) Finish();
}

FileHolder::~FileHolder() {
  if (pid_ > 0) Finish();
  if (output_ >= 0) ::close(output_);
}

bool FileHolder::WaitUntilHeld(int seconds) { return WaitForLine("held", seconds); }

bool FileHolder::WaitForLine(const std::string& word, int seconds) {
  const time_t deadline = ::time(nullptr) + seconds;
  for (;;) {
    for (std::size_t start = 0, end; (end = said_.find('\n', start)) != std::string::npos;
         start = end + 1) {
      std::string line = said_.substr(start, end - start);
      if (line.ends_with('\r')) line.pop_back();
      if (line == word) return true;
    }
    const time_t now = ::time(nullptr);
    if (output_ < 0 || now >= deadline) return false;
    pollfd readable = {output_, POLLIN, 0};
    if (::poll(&readable, 1, static_cast<int>(deadline - now) * 1000) <= 0) continue;
    char bytes[256];
    const ssize_t count = ::read(output_, bytes, sizeof bytes);
    if (count <= 0) {
      ::close(output_);
      output_ = -1;
    } else {
      said_.append(bytes, static_cast<std::size_t>(count));
    }
  }
}

void FileHolder::LetGo() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

int FileHolder::Finish() {
  LetGo();
  if (pid_ <= 0) return -1;
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
