#include "program_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

void CloseQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void SetLimit(int resource, long bytes) {
  if (bytes < 0) return;
  rlimit limit = {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  ::setrlimit(resource, &limit);
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input, const ProcessLimits& limits) {
  int in[2], out[2], err[2];
  if (::pipe(in) || ::pipe(out) || ::pipe(err)) return {};
  pid_t child = ::fork();
  if (child == 0) {
    SetLimit(RLIMIT_FSIZE, limits.file_size);
    SetLimit(RLIMIT_AS, limits.address_space);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    if (limits.closed_output || limits.closed_stdout) ::close(1);
    if (limits.closed_output) ::close(2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::signal(SIGPIPE, SIG_IGN);
  ::fcntl(in[1], F_SETFL, O_NONBLOCK);
  ProcessResult result;
  std::size_t sent = 0;
  bool signalled = limits.signal_when == nullptr;
  if (input.empty() && signalled) CloseQuietly(in[1]);
  time_t deadline = ::time(nullptr) + limits.seconds;
  while (out[0] >= 0 || err[0] >= 0) {
    bool writing = in[1] >= 0 && sent < input.size();
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {writing ? in[1] : -1, POLLOUT, 0}};
    if (::time(nullptr) > deadline) {
      ::kill(child, SIGKILL);
      break;
    }
    if (!signalled && limits.signal_when(result)) {
      ::kill(child, limits.signal_number);
      signalled = true;
    }
    if (::poll(fds, 3, signalled ? 1000 : 1) < 0 && errno != EINTR) break;
    char chunk[65536];
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? out[0] : err[0];
      if (fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
          (i == 0 ? result.out : result.err).append(chunk, n);
        } else {
          CloseQuietly(fd);
        }
      }
    }
    if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = ::write(in[1], input.data() + sent, input.size() - sent);
      if (n > 0) sent += n;
      if (n < 0 || (sent == input.size() && signalled)) CloseQuietly(in[1]);
    }
  }
  CloseQuietly(in[1]);
  CloseQuietly(out[0]);
  CloseQuietly(err[0]);
  int wait_status = 0;
  rusage usage = {};
  ::wait4(child, &wait_status, 0, &usage);
  result.peak_memory_kb = usage.ru_maxrss;
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  result.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
  return result;
}
