#include "program_under_test.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace {

// Wine maps drive Z: to the root of the Unix file system: an absolute path
// in an argument ("/tmp/x", "c=/tmp/x", "--data=/tmp/x") is handed to the
// Windows build as Windows spells it there ("Z:\tmp\x"). "/?" is the
// Windows way to ask for help, not a path.
std::string ForWine(std::string argument) {
  if (argument == "/?") return argument;
  std::size_t start = argument.starts_with('/') ? 0 : argument.find("=/");
  if (start == std::string::npos) return argument;
  if (argument[start] == '=') ++start;
  for (std::size_t i = start; i < argument.size(); ++i) {
    if (argument[i] == '/') argument[i] = '\\';
  }
  return argument.insert(start, "Z:");
}

// Before the first run: a wineserver that stays between runs, started with
// no pipe of the tests (a server started by a run would hold that run's
// output open until it ends), and one run that sets up the Wine prefix.
void StartWine(const std::string& program) {
  static bool started = false;
  if (started) return;
  started = true;
  ::setenv("WINEDEBUG", "-all", 0);  // Wine's own notes off the program's standard error
  std::string quiet = " </dev/null >/dev/null 2>&1";
  [[maybe_unused]] int status =
      std::system(("wineserver -p60" + quiet + "; '" + WineLoader() + "' '" + program + "' --version" +
                   quiet).c_str());
}

}  // namespace

std::string WineLoader() {
  static const std::string loader = [] {
    const char* wine64 = "/usr/lib/wine/wine64";
    if (::access(wine64, X_OK) != 0) return std::string("/usr/bin/wine");
    // What `wine` tells the programs it starts itself.
    ::setenv("WINELOADER", wine64, 0);
    return std::string(wine64);
  }();
  return loader;
}

std::string WindowsErrorLines(const std::string& err) {
  std::string lines;
  for (std::size_t i = 0; i < err.size(); ++i) {
    if (err[i] == '\r' && i + 1 < err.size() && err[i + 1] == '\n') continue;
    if (err[i] == '\n' && (i == 0 || err[i - 1] != '\r')) lines += "<LF without CR>";
    lines += err[i];
  }
  return lines;
}

std::string AsProgramSeesIt(const std::string& path) {
  return TestedPlatform() == Platform::kWindows ? ForWine(path) : path;
}

Platform TestedPlatform() {
  const char* name = std::getenv("STARTWRIGHT_TEST_PLATFORM");
  std::string_view platform = name ? name : "";
  if (platform == "windows") return Platform::kWindows;
  if (platform == "dos") return Platform::kDos;
  return Platform::kPosix;
}

const char* PlatformName(Platform platform) {
  switch (platform) {
    case Platform::kWindows: return "Windows build under Wine";
    case Platform::kDos: return "DOS build under DOSBox";
    case Platform::kPosix: break;
  }
  return "POSIX build";
}

ProcessResult RunProgram(const std::vector<std::string>& arguments, const std::string& input,
                         const ProcessLimits& limits) {
  const char* chosen = std::getenv("STARTWRIGHT_TEST_PROGRAM");
  std::string program = chosen ? chosen : STARTWRIGHT_BINARY;
  std::vector<std::string> command;
  switch (TestedPlatform()) {
    case Platform::kPosix:
      return RunProcess(program, arguments, input, limits);
    case Platform::kWindows: {
      StartWine(program);
      command = {program};
      for (const std::string& argument : arguments) command.push_back(ForWine(argument));
      ProcessResult result = RunProcess(WineLoader(), command, input, limits);
      result.err = WindowsErrorLines(result.err);
      return result;
    }
    case Platform::kDos:
      // Without a chosen build the runner takes its own default,
      // build-dos/STARTWR.COM: this build's program is no DOS program.
      if (chosen) command = {"--program", program};
      program = std::string(STARTWRIGHT_SOURCE_DIR) + "/scripts/dosbox-run";
      break;
  }
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProcess(program, command, input, limits);
}
