#ifndef STARTWRIGHT_HOST_COMMAND_LINE_H_
#define STARTWRIGHT_HOST_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <vector>

#include "host/drive_map.h"

namespace host {

// What the host launcher was asked to do before the program proper starts.
struct LaunchRequest {
  enum class Action { kRun, kHelp, kVersion, kBadUsage };
  Action action = Action::kRun;
  DriveMap drives;
  std::string problem;  // for kBadUsage: one line saying what is wrong
};

LaunchRequest ParseLaunchArguments(const std::vector<std::string>& arguments);

// Drives A and C in one folder would let the floppy's files overwrite the
// machine's own; says so, or nothing when they differ.
std::optional<std::string> FloppyOverMachineProblem(const DriveMap& drives);

std::string UsageText();
std::string VersionText();

// One line for each of drives C and A that has no folder, saying how to map
// it; empty when both are there.
std::vector<std::string> MissingDriveNotes(const DriveMap& drives);

inline constexpr int kBadUsageStatus = 2;

}  // namespace host

#endif  // STARTWRIGHT_HOST_COMMAND_LINE_H_
