#include "host/command_line.h"

#include <map>
#include <optional>
#include <string_view>


namespace host {

namespace {

using Action = LaunchRequest::Action;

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
  // As an emulator refuses a second mount of a letter: taking the last one
  // would quietly drop a folder the user meant.
  if (!drives.folders.emplace(letter, std::string(mapping.substr(2))).second) {
    return std::string("drive ") + letter + ": given twice";
  }
  return std::nullopt;
}

// Reads one option, and its value from the next argument where it takes
// one; says what is wrong with it, if anything.
std::optional<std::string> ReadOption(const std::vector<std::string>& arguments, std::size_t& i,
                                      LaunchRequest& request, bool& help, bool& version) {
  std::string_view argument = arguments[i];
  std::string_view name = argument.substr(0, argument.find('='));
  if (argument == "--help" || argument == "-h") return help = true, std::nullopt;
  if (argument == "--version") return version = true, std::nullopt;
  if (name != "--drive" && name != "--data") {
    return "unknown option '" + std::string(argument) + "' (try --help)";
  }
  std::string value;
  if (name.size() < argument.size()) {
    value = argument.substr(name.size() + 1);
  } else if (i + 1 < arguments.size()) {
    value = arguments[++i];
  } else {
    return std::string(name) + " needs a value (try --help)";
  }
  if (name == "--drive") return AddDrive(value, request.drives);
  if (value.empty()) return "--data needs a folder";
  request.drives.current_folder = value;
  return std::nullopt;
}

std::optional<std::string> NotAFolder(const std::string& what, const std::string& folder,
                                      HostSystem& system) {
  std::optional<Identity> identity = system.Identify(folder);
  if (identity && identity->folder) return std::nullopt;
  return what + " '" + folder +
         (system.PathExists(folder) ? "' is not a folder" : "' does not exist");
}

// "folder" or "image" when both identities name one and the same existing
// folder or image.
std::optional<std::string> SameDrive(const std::optional<Identity>& first,
                                     const std::optional<Identity>& second) {
  if (!first || !second || first->device != second->device || first->index != second->index) {
    return std::nullopt;
  }
  return first->folder ? "folder" : "image";
}

}  // namespace

LaunchRequest ParseLaunchArguments(const std::vector<std::string>& arguments,
                                   const std::string& default_data_folder) {
  LaunchRequest request;
  request.drives.current_folder = default_data_folder;
  bool help = false, version = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (std::optional<std::string> problem = ReadOption(arguments, i, request, help, version)) {
      request.action = Action::kBadUsage;
      request.problem = std::move(*problem);
      return request;
    }
  }
  if (help) request.action = Action::kHelp;
  else if (version) request.action = Action::kVersion;
  return request;
}

std::optional<std::string> FolderProblem(const DriveMap& drives, HostSystem& system) {
  for (char letter : {'C', 'A'}) {
    auto found = drives.folders.find(letter);
    std::string drive = std::string("drive ") + letter + ":";
    if (found == drives.folders.end()) {
      char lower = static_cast<char>(letter - 'A' + 'a');
      return drive + " has no folder; map one with --drive " + lower + "=FOLDER";
    }
  }
  // What is there and not a folder is taken for a disk image, and judged
  // when it is opened.
  std::map<char, std::optional<Identity>> identities;
  for (const auto& [letter, folder] : drives.folders) {
    std::optional<Identity>& identity = identities[letter] = system.Identify(folder);
    if (!identity && !system.PathExists(folder)) {
      return std::string("drive ") + letter + ": folder '" + folder + "' does not exist";
    }
  }
  if (auto problem = NotAFolder("data folder", drives.current_folder, system)) return problem;
  if (std::optional<std::string> same = SameDrive(identities['A'], identities['C'])) {
    return "drives A: and C: are the same " + *same +
           "; the floppy's files would overwrite the machine's own";
  }
  return std::nullopt;
}

std::optional<std::string> DeviceProblem(const DriveMap& drives, const HostSystem& system) {
  for (const auto& [letter, folder] : drives.folders) {
    if (system.NamesDevice(folder)) {
      return std::string("drive ") + letter + ": '" + folder +
             "' is a device, not a folder or a disk image";
    }
  }
  if (system.NamesDevice(drives.current_folder)) {
    return "'" + drives.current_folder + "' is a device, not a folder";
  }
  return std::nullopt;
}

std::string UsageText(const std::string& default_data_folder) {
  return "Usage: startwright --drive c=FOLDER --drive a=FOLDER [--drive LETTER=FOLDER]...\n"
         "                  [--data FOLDER]\n"
         "\n"
         "Writes a:\\autoexec.bat and a:\\config.sys for a game boot floppy from the\n"
         "section file and word lists and the machine's own c:\\autoexec.bat and\n"
         "c:\\config.sys, after asking three questions on standard input.\n"
         "\n"
         "Options:\n"
         "  --drive LETTER=FOLDER  let FOLDER stand for drive LETTER (either case);\n"
         "                         repeatable. Drive C is the machine, drive A the floppy;\n"
         "                         both are needed. FOLDER may also be a disk image: a FAT\n"
         "                         floppy or hard disk image, or a block device.\n"
         "  --data FOLDER          the folder holding boot.dat, include.lst, remove.lst\n"
         "                         and remove2.lst (the DOS current directory); default:\n"
         "                         " + default_data_folder + "\n"
         "  -h, --help             show this text\n"
         "  --version              show the version and the licence\n"
         "\n"
         "Names are matched case-insensitively in each folder. A run that fails leaves\n"
         "the floppy as it was.\n"
         "Exit status: 0 when both files are written; 255 when a file cannot be opened,\n"
         "read or written, memory runs out or the menu choice has no row; 2 for a bad\n"
         "command line, a folder that is not there or an image that cannot be a drive.\n";
}

std::string VersionText() {
  return std::string("startwright ") + STARTWRIGHT_VERSION +
         "\n"
         "Copyright (C) 2026 the Startwright developers\n"
         "License MIT <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace host
