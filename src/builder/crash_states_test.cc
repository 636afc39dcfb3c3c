// Every state a power cut can leave on drive A during a run, and during
// the run that finishes it, is finished into the whole old pair or the
// whole new pair, with the users' files as they were; a good run after
// that leaves the new pair and nothing of the program's.

#include <gtest/gtest.h>

#include <cctype>
#include <iostream>
#include <ostream>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crash_explorer.h"
#include "dosfs/fake_dos_files.h"
#include "expected_console.h"
#include "fake_run.h"

namespace builder {
namespace {

using crash::CrashChoice;
using dosfs::FakeDisk;
using dosfs::FakeDosFiles;

constexpr char kAnswers[] = "n\nn\n2\n";
constexpr std::string_view kMissingSections = "***Error opening file: boot.dat***\r\n";
const std::string kBootPair[] = {"A:\\AUTOEXEC.BAT", "A:\\CONFIG.SYS"};

// Drive A as its user sees it: each entry's name as spelled and its bytes,
// by upper-case path.
struct Entry {
  std::string spelling;
  std::string bytes;
  auto operator<=>(const Entry&) const = default;
};
using Drive = std::map<std::string, Entry>;

std::string Escaped(std::string_view bytes);
void PrintTo(const Entry& entry, std::ostream* out) {
  *out << entry.spelling << ": " << Escaped(entry.bytes);
}

Drive DriveA(const FakeDisk& disk) {
  Drive drive;
  for (auto& [key, bytes] : disk.DriveContents('A')) {
    drive[key] = {disk.SpellingOf(key), std::move(bytes)};
  }
  return drive;
}

// What tells states apart: every name, its spelling and its bytes.
std::string KeyOf(const Drive& drive) {
  std::string key;
  for (const auto& [path, entry] : drive) {
    key += entry.spelling + '\n' + std::to_string(entry.bytes.size()) + '\n' + entry.bytes;
  }
  return key;
}

std::string Escaped(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (std::isprint(static_cast<unsigned char>(c))) {
      text += c;
    } else {
      text += '.';
    }
  }
  return text;
}

std::string Show(const Drive& drive) {
  if (drive.empty()) return "    (nothing)\n";
  std::string text;
  for (const auto& [path, entry] : drive) {
    text += "    " + entry.spelling + " (" + std::to_string(entry.bytes.size()) +
            " bytes): " + Escaped(std::string_view(entry.bytes).substr(0, 60)) +
            (entry.bytes.size() > 60 ? "..." : "") + "\n";
  }
  return text;
}

Drive PairOf(const Drive& drive) {
  Drive pair;
  for (const std::string& key : kBootPair) {
    if (drive.count(key) != 0) pair[key] = drive.at(key);
  }
  return pair;
}

// STARTWR.REC, STARTWR.RE_, STARTWR1.NEW, STARTWR2.OLD, STARTWR1.N01, ...
bool IsProgramsName(const std::string& key) {
  if (key == "A:\\STARTWR.REC" || key == "A:\\STARTWR.RE_") return true;
  if (key.size() != 15 || !key.starts_with("A:\\STARTWR") || (key[10] != '1' && key[10] != '2') ||
      key[11] != '.') {
    return false;
  }
  const std::string extension = key.substr(12);
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  const bool numbered = (extension[0] == 'N' || extension[0] == 'O') && digit(extension[1]) &&
                        digit(extension[2]);
  return extension == "NEW" || extension == "OLD" || numbered;
}

// Drive A without the boot pair and without the program's names that no
// user's file had before.
Drive UsersFiles(const Drive& drive, const Drive& users_before) {
  Drive users;
  for (const auto& [key, entry] : drive) {
    if (key == kBootPair[0] || key == kBootPair[1]) continue;
    if (IsProgramsName(key) && users_before.count(key) == 0) continue;
    users[key] = entry;
  }
  return users;
}

struct Scenario {
  const char* name;
  std::vector<std::pair<const char*, std::string>> floppy;  // path as spelled, bytes
  const char* failing_rename;  // renames to or from it fail in the run explored
  dosfs::Sizes sizes;
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// Boot files of several sectors each, old and new, so that a cut can keep
// part of a file.
std::string Lines(const char* text, int count) {
  std::string lines;
  for (int line = 0; line < count; ++line) {
    lines += text + std::to_string(line) + "\r\n";
  }
  return lines;
}
const std::string kOldAutoexec = Lines("rem old autoexec line ", 40);
const std::string kOldConfig = Lines("rem old config line ", 30);

FakeMachine Machine() {
  FakeMachine machine = NamedSections();
  machine.autoexec_bat = Lines("lh mouse /line:", 40) + "lh mscdex\r\n";
  machine.config_sys = "device=himem.sys\r\n" + Lines("device=mouse.sys /line:", 30);
  return machine;
}

const std::vector<std::pair<const char*, std::string>> kBothFiles = {
    {"a:\\AUTOEXEC.BAT", kOldAutoexec}, {"a:\\CONFIG.SYS", kOldConfig},
    {"a:\\README.TXT", "the user's\r\n"}};

const Scenario kScenarios[] = {
    {"BothBootFiles", kBothFiles, nullptr, dosfs::kHostSizes},
    {"EmptyFloppy", {}, nullptr, dosfs::kHostSizes},
    {"OnlyConfigSys", {{"a:\\CONFIG.SYS", kOldConfig}}, nullptr, dosfs::kHostSizes},
    {"UsersFilesAtTheProgramsNames",
     {{"a:\\AutoExec.Bat", kOldAutoexec},
      {"a:\\Config.Sys", kOldConfig},
      {"a:\\STARTWR1.NEW", "the user's 1"},
      {"a:\\startwr2.old", "the user's 2"},
      {"a:\\StartWr1.N01", "the user's 3"},
      {"a:\\STARTWR2.NEW", "the user's 4"},
      {"a:\\STARTWR1.OLD", ""}},
     nullptr,
     dosfs::kHostSizes},
    // The second new file cannot take its name: the run puts the old pair back.
    {"SwapUndone", kBothFiles, "a:\\startwr2.new", dosfs::kHostSizes},
    // The record cannot take its name: the run gives it up.
    {"RecordNotPlaced", kBothFiles, "a:\\startwr.re_", dosfs::kHostSizes},
    {"BothBootFilesWithDosSizes", kBothFiles, nullptr, dosfs::kDosSizes},
    // A write per byte: hundreds of changes pending at a commit.
    {"BothBootFilesWithSmallestSizes", kBothFiles, nullptr, kSmallestSizes},
};

FakeDisk StartingDisk(const Scenario& scenario) {
  FakeDosFiles files;
  Machine().InstallOn(files);
  for (const auto& [path, bytes] : scenario.floppy) files.SetFile(path, bytes);
  return files.disk();
}

struct Run {
  int status = 0;
  FakeDisk disk;
  Drive drive;
  std::string console;
  std::vector<std::string> told;
};

// A run of the whole program on `disk`. Without its section file it takes
// the floppy, finishing what a run cut short left there, then fails before
// it writes a file of its own. With `boundaries`, the disk as it stood at
// each commit and at the end.
Run RunOn(const FakeDisk& disk, const Scenario& scenario, bool sections,
          const char* failing_rename = nullptr, std::vector<FakeDisk>* boundaries = nullptr) {
  FakeDosFiles files(scenario.sizes);
  files.SetDisk(disk);
  if (!sections) files.FaultsFor("boot.dat").refuse_open = true;
  if (failing_rename != nullptr) files.FaultsFor(failing_rename).failing_rename = true;
  files.SetConsoleInput(kAnswers);
  if (boundaries != nullptr) files.OnCommit([&] { boundaries->push_back(files.disk()); });
  Run run;
  run.status = RunProgramOnFake(files);
  files.OnCommit(nullptr);
  if (boundaries != nullptr) boundaries->push_back(files.disk());
  run.disk = files.disk();
  run.drive = DriveA(run.disk);
  run.console = files.console_output();
  run.told = files.told();
  return run;
}

std::string ShowRun(const char* what, const Run& run) {
  // The questions every run asks are left out.
  std::string_view console = run.console;
  if (console.starts_with(expected::kQuestions)) console.remove_prefix(expected::kQuestions.size());
  std::string text = std::string(what) + ": status " + std::to_string(run.status) +
                     ", drive A:\n" + Show(run.drive) + "  console" +
                     (console.size() < run.console.size() ? " after the questions: " : ": ") +
                     Escaped(console) + "\n  told:";
  for (const std::string& line : run.told) text += "\n    " + line;
  return text + (run.told.empty() ? " (nothing)\n" : "\n");
}

// What a crash state must be finished into, from the floppy before the run
// explored and from that run and a good run done whole.
struct Wanted {
  Drive users;
  Drive old_pair;
  Drive end_pair;  // where the run explored ends, done whole
  Drive after_good_run;
};

// What is wrong with a finishing run's outcome, or empty.
std::string WrongWithFinishing(const Run& run, const Wanted& wanted) {
  std::string wrong;
  if (UsersFiles(run.drive, wanted.users) != wanted.users) wrong += "the users' files changed; ";
  const Drive pair = PairOf(run.drive);
  if (pair != wanted.old_pair && pair != wanted.end_pair) {
    wrong += "the boot pair is neither the old one nor the new one; ";
  }
  if (run.status != 255 || !run.console.ends_with(kMissingSections)) {
    wrong += "it did not end at the missing section file; ";
  }
  return wrong;
}

// A good run leaves the users' files and the new pair, and nothing else,
// all of it committed: a cut just after it loses nothing.
std::string WrongWithGoodRun(const Run& run, const Wanted& wanted) {
  if (run.status != 0 || run.drive != wanted.after_good_run) {
    return "a good run after it did not leave the users' files and the new pair alone; ";
  }
  if (DriveA(run.disk.CrashState({})) != wanted.after_good_run) {
    return "a good run after it left changes uncommitted; ";
  }
  return "";
}

// A finishing run's cuts are explored as broadly as the run's: the prefixes
// alone miss a leftover record that a later rename brings back under the
// record's name, and every cut of each costs a few milliseconds here.
constexpr crash::Breadth kFinishingBreadth = crash::Breadth::kEveryCut;

// One scenario explored: the run's crash states, each finished, cut short
// while finished and finished again, and each followed by a good run.
class Exploration {
 public:
  explicit Exploration(const Scenario& scenario) : scenario_(scenario) {}

  void Explore() {
    const FakeDisk start = StartingDisk(scenario_);
    const Run whole = RunOn(start, scenario_, /*sections=*/true);
    ASSERT_EQ(whole.status, 0) << ShowRun("the run done whole", whole);
    std::vector<FakeDisk> boundaries;
    const Run explored = RunOn(start, scenario_, true, scenario_.failing_rename, &boundaries);
    ASSERT_EQ(explored.status, scenario_.failing_rename == nullptr ? 0 : 255)
        << ShowRun("the run explored", explored);
    if (scenario_.failing_rename == nullptr) {
      EXPECT_EQ(explored.drive, whole.drive);
    }
    const Drive before = DriveA(start);
    Drive users = before;
    for (const std::string& key : kBootPair) users.erase(key);
    wanted_ = {users, PairOf(before), PairOf(explored.drive), whole.drive};
    if (scenario_.failing_rename != nullptr) {
      EXPECT_EQ(wanted_.end_pair, wanted_.old_pair);
    }

    explorer_.CountBoundaries(0, boundaries.size());
    crash::ForEachCrash(boundaries, crash::Breadth::kEveryCut, DataChanges,
                        [&](std::size_t at, const CrashChoice& choice) {
                          ExploreState(Where("the run explored", boundaries, at, choice),
                                       boundaries[at].CrashState(choice.kept, choice.torn));
                        });
    std::cout << "[ crash states ] " << scenario_.name << ": " << explorer_.Summary()
              << "; cuts of the run finished into the old pair " << finished_old_
              << ", into the new pair " << finished_new_ << "\n";
    // The cuts reach both sides of the swap, where the run gets past it.
    EXPECT_GT(finished_old_, 0);
    if (wanted_.end_pair != wanted_.old_pair) {
      EXPECT_GT(finished_new_, 0);
    }
    testing::Test::RecordProperty("boundaries", std::to_string(explorer_.boundaries(0)));
    testing::Test::RecordProperty("states_built", std::to_string(explorer_.built(0)));
    testing::Test::RecordProperty("states", std::to_string(explorer_.explored(0)));
    testing::Test::RecordProperty("finishing_boundaries", std::to_string(explorer_.boundaries(1)));
    testing::Test::RecordProperty("finishing_states_built", std::to_string(explorer_.built(1)));
    testing::Test::RecordProperty("finishing_states", std::to_string(explorer_.explored(1)));
    testing::Test::RecordProperty("failed", std::to_string(explorer_.failed()));
    EXPECT_EQ(explorer_.failed(), 0u) << explorer_.Summary();
  }

 private:
  static std::vector<bool> DataChanges(const FakeDisk& disk) {
    std::vector<bool> data;
    for (const std::string& change : disk.DescribePending()) {
      data.push_back(change.starts_with("write "));
    }
    return data;
  }

  static std::string Where(const char* run, const std::vector<FakeDisk>& boundaries,
                           std::size_t at, const CrashChoice& choice) {
    const bool end = at + 1 == boundaries.size();
    return std::string(run) + " cut " +
           (end ? "at its end" : "at commit " + std::to_string(at + 1)) + " of " +
           std::to_string(boundaries.size() - 1) + ", " +
           crash::DescribeChoice(choice, boundaries[at].DescribePending()) + "\n";
  }

  // Finishes `state` and checks it, then does the same for every state a
  // cut of that finishing run leaves at each of its boundaries, each held
  // also to be finished as `state` was.
  void ExploreState(const std::string& where, const FakeDisk& state) {
    crash::CrashExplorer::Visit visit = explorer_.See(KeyOf(DriveA(state)), 0);
    if (!visit.first) return;
    std::vector<FakeDisk> boundaries;
    const Run finishing = RunOn(state, scenario_, /*sections=*/false, nullptr, &boundaries);
    visit.outcome = KeyOf(PairOf(finishing.drive));
    finished_old_ += PairOf(finishing.drive) == wanted_.old_pair;
    finished_new_ += PairOf(finishing.drive) == PairOf(wanted_.after_good_run);
    Check(where, state, finishing, "");
    explorer_.CountBoundaries(1, boundaries.size());
    crash::ForEachCrash(
        boundaries, kFinishingBreadth, DataChanges,
        [&](std::size_t at, const CrashChoice& choice) {
          const FakeDisk cut = boundaries[at].CrashState(choice.kept, choice.torn);
          crash::CrashExplorer::Visit again = explorer_.See(KeyOf(DriveA(cut)), 1);
          const std::string cut_where =
              where + Where("  its finishing run", boundaries, at, choice);
          if (again.first) {
            const Run refinished = RunOn(cut, scenario_, false);
            again.outcome = KeyOf(PairOf(refinished.drive));
            const std::string otherwise =
                again.outcome != visit.outcome ? "it was finished otherwise than uncut; " : "";
            Check(cut_where, cut, refinished, otherwise);
          } else if (again.outcome != visit.outcome) {
            Report(cut_where + "  a state alike was finished otherwise than this one uncut\n" +
                   "  left by the cut:\n" + Show(DriveA(cut)));
          }
        });
  }

  void Check(const std::string& where, const FakeDisk& state, const Run& finishing,
             std::string wrong) {
    wrong += WrongWithFinishing(finishing, wanted_);
    const Run good = RunOn(finishing.disk, scenario_, /*sections=*/true);
    wrong += WrongWithGoodRun(good, wanted_);
    if (wrong.empty()) return;
    std::string pending;
    for (const std::string& change : good.disk.DescribePending()) pending += "\n    " + change;
    Report(where + "  " + wrong + "\n  left by the cut:\n" + Show(DriveA(state)) + "  " +
           ShowRun("the finishing run", finishing) + "  " + ShowRun("the good run", good) +
           (pending.empty() ? "" : "  uncommitted after the good run:" + pending + "\n"));
  }

  void Report(const std::string& report) {
    if (explorer_.Fail()) ADD_FAILURE() << scenario_.name << ": " << report;
  }

  const Scenario& scenario_;
  Wanted wanted_;
  crash::CrashExplorer explorer_;
  int finished_old_ = 0;
  int finished_new_ = 0;
};

class CrashStates : public testing::TestWithParam<Scenario> {};

TEST_P(CrashStates, EveryCutOfTheRunOrOfItsFinishingLeavesOnePairAndTheUsersFiles) {
  Exploration(GetParam()).Explore();
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CrashStates, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace builder
