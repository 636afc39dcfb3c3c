#include "host/command_line.h"

#include <map>
#include <optional>
#include <string_view>

#include "dialogue/game_menu.h"
#include "textio/text_helpers.h"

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

// "yes" or "no", or their first letters, in any case, as 'y' or 'n'.
std::optional<std::string> ReadYesNo(std::string_view name, const std::string& value,
                                     std::optional<char>& answer) {
  if (answer) return std::string(name) + " given twice";
  std::string upper = value;
  textio::ToUpper(upper);
  if (upper == "YES" || upper == "Y") {
    answer = 'y';
  } else if (upper == "NO" || upper == "N") {
    answer = 'n';
  } else {
    return std::string(name) + " takes yes or no, not '" + value + "'";
  }
  return std::nullopt;
}

// A decimal number of a menu row.
std::optional<std::string> ReadGame(const std::string& value, std::optional<std::int16_t>& game) {
  if (game) return std::string("--game given twice");
  std::size_t first = value.find_first_not_of('0');
  bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || first == std::string::npos || value.size() - first != 1) {
    return "--game takes a number from 1 to 9, not '" + value + "'";
  }
  game = static_cast<std::int16_t>(value[first] - '0');
  return std::nullopt;
}

// Takes the value of the option `name`: `value` as read, or one from the
// command line where it was not given with '='.
std::optional<std::string> UseValue(std::string_view name, const std::string& value,
                                    LaunchRequest& request) {
  dialogue::GivenAnswers& answers = request.answers;
  if (name == "--drive") return AddDrive(value, request.drives);
  if (name == "--windows95") return ReadYesNo(name, value, answers.windows95);
  if (name == "--cd-rom") return ReadYesNo(name, value, answers.cd_rom);
  if (name == "--game") return ReadGame(value, answers.game);
  if (value.empty()) return "--data needs a folder";
  request.drives.current_folder = value;
  return std::nullopt;
}

bool TakesValue(std::string_view name) {
  return name == "--drive" || name == "--data" || name == "--windows95" || name == "--cd-rom" ||
         name == "--game";
}

struct Flags {
  bool help = false;
  bool version = false;
  bool list_games = false;
  bool options_ended = false;
};

// Reads one argument, and the option's value from the next argument where
// it takes one; says what is wrong with it, if anything.
std::optional<std::string> ReadOption(const std::vector<std::string>& arguments, std::size_t& i,
                                      HelpSpelling help_spelling, LaunchRequest& request,
                                      Flags& flags) {
  std::string_view argument = arguments[i];
  if (flags.options_ended) {
    return "unexpected operand '" + std::string(argument) + "' (try --help)";
  }
  std::string_view name = argument.substr(0, argument.find('='));
  if (argument == "--") return flags.options_ended = true, std::nullopt;
  if (argument == "--help" || argument == "-h" || (help_spelling.slash_question && argument == "/?")) {
    return flags.help = true, std::nullopt;
  }
  if (argument == "--version") return flags.version = true, std::nullopt;
  if (argument == "--list-games") return flags.list_games = true, std::nullopt;
  if (!TakesValue(name)) return "unknown option '" + std::string(argument) + "' (try --help)";
  std::string value;
  if (name.size() < argument.size()) {
    value = argument.substr(name.size() + 1);
  } else if (i + 1 < arguments.size()) {
    value = arguments[++i];
  } else {
    return std::string(name) + " needs a value (try --help)";
  }
  return UseValue(name, value, request);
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
                                   const std::string& default_data_folder,
                                   HelpSpelling help_spelling) {
  LaunchRequest request;
  request.drives.current_folder = default_data_folder;
  Flags flags;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (std::optional<std::string> problem =
            ReadOption(arguments, i, help_spelling, request, flags)) {
      request.action = Action::kBadUsage;
      request.problem = std::move(*problem);
      return request;
    }
  }
  if (flags.help) request.action = Action::kHelp;
  else if (flags.version) request.action = Action::kVersion;
  else if (flags.list_games) request.action = Action::kListGames;
  return request;
}

std::string GameListText() {
  std::string text;
  for (std::string_view row : dialogue::kMenuRows) text.append(row.substr(1)).append("\n");
  return text;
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
         "                  [--data FOLDER] [--windows95=yes|no] [--cd-rom=yes|no]\n"
         "                  [--game=N]\n"
         "       startwright --list-games\n"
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
         "  --windows95=yes|no     answer the first question (also y or n, any case)\n"
         "  --cd-rom=yes|no        answer the second question (CD-ROM drivers)\n"
         "  --game=N               answer the menu: N is a game's number, 1 to 9\n"
         "                         An answer given so is not read from standard input;\n"
         "                         its question is still shown.\n"
         "  --list-games           show the menu's games and their numbers\n"
         "  -h, --help             show this text (on Windows, /? too)\n"
         "  --version              show the version and the licence\n"
         "  --                     end the options\n"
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
