#include "host/command_line.h"

#include "host/host_platform.h"

#include <optional>
#include <string_view>

namespace host {

namespace {

using Action = LaunchRequest::Action;

LaunchRequest BadUsage(std::string problem) {
  LaunchRequest request;
  request.action = Action::kBadUsage;
  request.problem = std::move(problem);
  return request;
}

// "c=DIR" or "C=DIR" gives the drive letter and its folder.
std::optional<std::string> AddDrive(std::string_view mapping, DriveMap& drives) {
  if (mapping.size() < 3 || mapping[1] != '=') {
    return "--drive wants LETTER=FOLDER, got '" + std::string(mapping) + "'";
  }
  char letter = mapping[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') {
    return "--drive wants a drive letter A to Z, got '" + std::string(mapping) + "'";
  }
  drives.folders[letter] = std::string(mapping.substr(2));
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FloppyOverMachineProblem(const DriveMap& drives) {
  auto floppy = drives.folders.find('A');
  auto machine = drives.folders.find('C');
  if (floppy == drives.folders.end() || machine == drives.folders.end()) return std::nullopt;
  if (!SameFolder(floppy->second, machine->second)) return std::nullopt;
  return "drives A and C are the same folder; the floppy's files would overwrite the "
         "machine's own";
}

LaunchRequest ParseLaunchArguments(const std::vector<std::string>& arguments) {
  LaunchRequest request;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    std::string_view name = argument.substr(0, argument.find('='));
    bool inline_value = name.size() < argument.size();
    if (argument == "--help" || argument == "-h") return LaunchRequest{Action::kHelp, {}, {}};
    if (argument == "--version") return LaunchRequest{Action::kVersion, {}, {}};
    if (name != "--drive" && name != "--data") {
      return BadUsage("unknown option '" + std::string(argument) + "' (try --help)");
    }
    std::string value;
    if (inline_value) {
      value = argument.substr(name.size() + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return BadUsage(std::string(name) + " needs a value (try --help)");
    }
    if (name == "--data") {
      if (value.empty()) return BadUsage("--data needs a folder");
      request.drives.current_folder = value;
    } else if (std::optional<std::string> problem = AddDrive(value, request.drives)) {
      return BadUsage(*problem);
    }
  }
  if (std::optional<std::string> problem = FloppyOverMachineProblem(request.drives)) {
    return BadUsage(*problem);
  }
  return request;
}

std::vector<std::string> MissingDriveNotes(const DriveMap& drives) {
  std::vector<std::string> notes;
  for (char letter : {'C', 'A'}) {
    auto found = drives.folders.find(letter);
    char lower = static_cast<char>(letter - 'A' + 'a');
    if (found == drives.folders.end()) {
      notes.push_back(std::string("startwright: drive ") + letter +
                      ": has no folder; map one with --drive " + lower + "=FOLDER");
    } else if (!IsFolder(found->second)) {
      notes.push_back(std::string("startwright: drive ") + letter + ": folder '" +
                      found->second + "' is not there; map one with --drive " + lower +
                      "=FOLDER");
    }
  }
  return notes;
}

std::string UsageText() {
  return "Usage: startwright [--drive LETTER=FOLDER]... [--data FOLDER]\n"
         "\n"
         "Writes a:\\autoexec.bat and a:\\config.sys for a game boot floppy from the\n"
         "section file and word lists and the machine's own c:\\autoexec.bat and\n"
         "c:\\config.sys, after asking three questions on standard input.\n"
         "\n"
         "Options:\n"
         "  --drive LETTER=FOLDER  let FOLDER stand for drive LETTER (either case);\n"
         "                         repeatable. Drive C is the machine, drive A the floppy.\n"
         "  --data FOLDER          the folder holding boot.dat, include.lst, remove.lst\n"
         "                         and remove2.lst (the DOS current directory);\n"
         "                         default: the current folder\n"
         "  --help                 show this text\n"
         "  --version              show the version\n"
         "\n"
         "Names are matched case-insensitively in each folder.\n"
         "Exit status: 0 when both files are written; 255 when a file cannot be\n"
         "opened or written; 2 for a bad command line.\n";
}

std::string VersionText() { return std::string("startwright ") + STARTWRIGHT_VERSION + "\n"; }

}  // namespace host
