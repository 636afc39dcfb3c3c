#include "program_under_test.h"

#include <cstdlib>
#include <string_view>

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
    case Platform::kWindows:
      command = {program};
      program = "/usr/bin/wine";
      break;
    case Platform::kDos:
      command = {"--program", program};
      program = std::string(STARTWRIGHT_SOURCE_DIR) + "/scripts/dosbox-run";
      break;
  }
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProcess(program, command, input, limits);
}
