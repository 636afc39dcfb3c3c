// Every state a power cut can leave on a drive A image during a run, and
// during the run that finishes it, is finished into the whole old pair or
// the whole new pair, with the users' files as they were, byte for byte,
// and the volume clean; a good run after that leaves the users' files, the
// new pair and nothing else. The host program runs in this process on the
// image in memory; a sample of the states is then finished by the built
// program on image files and checked with fsck.fat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "crash_explorer.h"
#include "disk_images.h"
#include "expected_console.h"
#include "fat_image_view.h"
#include "fat_volume_builder.h"
#include "fatfs/image_recognition.h"
#include "fatfs/memory_block_file.h"
#include "image_states.h"
#include "memory_image_system.h"
#include "program_under_test.h"
#include "scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using crash::CrashChoice;
using fat_image_view::Root;
using fat_image_view::RootFile;
using fat_volume_builder::NewFile;
using image_states::Boundary;
using image_states::Sectors;
using image_states::Workbench;
using memory_image_system::InProcessResult;
using memory_image_system::MemoryImageSystem;

const fs::path kSource = STARTWRIGHT_SOURCE_DIR;
const std::string kAnswers = "n\nn\n2\n";
const std::string kPair[] = {"AUTOEXEC.BAT", "CONFIG.SYS"};
constexpr std::uint64_t kSectorBytes = fatfs::MemoryBlockFile::kSectorBytes;

// ---- The scenarios

enum class Disk { kFloppy, kFat16HardDisk, kFat32HardDisk };

// A failure of the image in the run explored, at one point inside its
// swap, counted in commits from the first at which an old boot file stands
// aside: the first write after that commit, or that commit itself.
struct Refusal {
  enum class Kind { kNone, kWrite, kCommit } kind = Kind::kNone;
  std::size_t commits_into_swap = 0;
};

struct Scenario {
  const char* name;
  Disk disk;
  std::vector<NewFile> files;
  Refusal refusal;
  // How broadly the runs that finish its states are cut: every cut where
  // that stays fast. Each run on the FAT32 volume reads its 65,600-entry
  // table, so that every cut of them would take over a minute; their
  // prefixes take a third of that.
  crash::Breadth finishing = crash::Breadth::kEveryCut;
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// Boot files of several sectors each, so that a cut can keep part of one.
std::string Lines(const char* text, int count) {
  std::string lines;
  for (int line = 0; line < count; ++line) lines += text + std::to_string(line) + "\r\n";
  return lines;
}
const std::string kOldAutoexec = Lines("rem old autoexec line ", 40);
const std::string kOldConfig = Lines("rem old config line ", 30);

constexpr std::uint8_t kLowerBase = 0x08;
constexpr std::uint8_t kLowerExtension = 0x10;

const std::vector<NewFile> kBothFiles = {
    {"IO.SYS", "system\r\n", 0x07, 0, ""},
    {"AUTOEXEC.BAT", kOldAutoexec, 0x20, 0, ""},
    {"CONFIG.SYS", kOldConfig, 0x22, 0, ""},
    {"README.TXT", "the user's\r\n", 0x21, 0, ""},
};

// The users' files fill the root's first sector, so that the program's
// entries are in another sector than the boot files' (16 a sector).
std::vector<NewFile> WithUsersFiles(std::vector<NewFile> files, int count) {
  for (int i = 0; i < count; ++i) {
    files.push_back({"USER" + std::to_string(i) + ".TXT", "file " + std::to_string(i) + "\r\n", 0x20, 0, ""});
  }
  return files;
}

const Scenario kScenarios[] = {
    {"BothBootFiles", Disk::kFloppy, kBothFiles, {}},
    {"BootFilesAndProgramsInTwoSectors", Disk::kFloppy, WithUsersFiles(kBothFiles, 14), {}},
    {"EmptyFloppy", Disk::kFloppy, {}, {}},
    // The pair's names in other cases and with long names, and users'
    // files at and beside the program's names, long names of their own.
    {"CaseAndLongNames",
     Disk::kFloppy,
     {{"AUTOEXEC.BAT", kOldAutoexec, 0x20, 0, "AutoExec.Bat"},
      {"CONFIG.SYS", kOldConfig, 0x20, kLowerBase | kLowerExtension, ""},
      {"STARTWR1.NEW", "the user's own\r\n", 0x20, kLowerBase | kLowerExtension, ""},
      {"STARTW~1.TXT", "notes\r\n", 0x23, 0, "Startwright notes.txt"},
      {"STARTWR2.OLD", "", 0x20, 0, "StartWr2.Old"}},
     {}},
    {"Fat16HardDisk", Disk::kFat16HardDisk, kBothFiles, {}},
    {"Fat32HardDisk", Disk::kFat32HardDisk, kBothFiles, {}, crash::Breadth::kPrefixes},
    // The second new file cannot take its name (the write of its rename
    // fails, or the commit of it): the run puts the old pair back, and its
    // undo is explored with it.
    {"SwapUndoneByAWrite", Disk::kFloppy, kBothFiles, {Refusal::Kind::kWrite, 2}},
    {"SwapUndoneByACommit", Disk::kFloppy, kBothFiles, {Refusal::Kind::kCommit, 3}},
};

// The volume a scenario starts from, alone or behind a partition table
// whose one partition starts at sector 63, as DOS's FDISK made them.
constexpr std::uint32_t kPartitionStart = 63;

// What a format program writes beside the boot sector's parameters, so
// that fsck.fat takes the volume as it is: the extended boot record, with
// no label, and on FAT32 the backup of the boot sectors at sector 6.
void FinishFormat(fat_volume_builder::Image& volume) {
  const bool fat32 = volume.layout.type == fatfs::FatType::kFat32;
  const std::string record = std::string("\x80\0\x29\x21\x43\x65\x87", 7) + "NO NAME    " +
                             (fat32 ? "FAT32   " : volume.layout.type == fatfs::FatType::kFat16
                                                       ? "FAT16   "
                                                       : "FAT12   ");
  std::copy(record.begin(), record.end(), volume.bytes.begin() + (fat32 ? 0x40 : 0x24));
  if (!fat32) return;
  constexpr std::uint32_t kBackupSector = 6;
  fat_test_images::PutLe16(volume.bytes, 0x32, kBackupSector);
  std::copy(volume.bytes.begin(), volume.bytes.begin() + 3 * kSectorBytes,
            volume.bytes.begin() + kBackupSector * kSectorBytes);
}

std::vector<char> StartingImage(const Scenario& scenario) {
  const fatfs::Bpb bpb =
      scenario.disk == Disk::kFloppy ? fat_test_images::FloppyBpb(fat_test_images::Format(1440))
      : scenario.disk == Disk::kFat16HardDisk ? fat_volume_builder::SmallBpb(fatfs::FatType::kFat16)
                                              : fat_volume_builder::SmallBpb(fatfs::FatType::kFat32);
  fat_volume_builder::Image volume = fat_volume_builder::Blank(bpb);
  FinishFormat(volume);
  for (const NewFile& file : scenario.files) {
    EXPECT_GE(fat_volume_builder::AddFile(volume, file), 0) << file.name;
  }
  if (scenario.disk == Disk::kFloppy) return volume.bytes;
  std::vector<char> disk(kPartitionStart * kSectorBytes, 0);
  const std::uint8_t type = scenario.disk == Disk::kFat16HardDisk ? 0x04 : 0x0C;
  fat_test_images::PutPartition(disk, 0, 0x80, type, kPartitionStart,
                                static_cast<std::uint32_t>(volume.bytes.size() / kSectorBytes));
  disk.insert(disk.end(), volume.bytes.begin(), volume.bytes.end());
  return disk;
}

// ---- Drive A as its user sees it

using Files = std::map<std::string, RootFile>;

// STARTWR.REC, STARTWR.RE_, STARTWR1.NEW, STARTWR2.OLD, STARTWR1.N01, ...
bool IsProgramsName(const std::string& name) {
  if (name == "STARTWR.REC" || name == "STARTWR.RE_") return true;
  if (name.size() != 12 || !name.starts_with("STARTWR") || (name[7] != '1' && name[7] != '2') ||
      name[8] != '.') {
    return false;
  }
  const std::string extension = name.substr(9);
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  return extension == "NEW" || extension == "OLD" ||
         ((extension[0] == 'N' || extension[0] == 'O') && digit(extension[1]) && digit(extension[2]));
}

// The files without the boot pair and without the program's names that no
// user's file had before.
Files UsersFiles(const Files& files, const Files& users_before) {
  Files users;
  for (const auto& [name, file] : files) {
    if (name == kPair[0] || name == kPair[1]) continue;
    if (IsProgramsName(name) && users_before.count(name) == 0) continue;
    users[name] = file;
  }
  return users;
}

Files PairOf(const Files& files) {
  Files pair;
  for (const std::string& name : kPair) {
    if (files.count(name) != 0) pair[name] = files.at(name);
  }
  return pair;
}

std::string Show(const Files& files) {
  if (files.empty()) return "    (nothing)\n";
  std::string text;
  for (const auto& [name, file] : files) text += "    " + fat_image_view::Show(file) + "\n";
  return text;
}

std::string Escaped(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    text += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n")
            : std::isprint(static_cast<unsigned char>(c)) ? std::string(1, c) : std::string(".");
  }
  return text;
}

// ---- Runs of the program in this process

// A machine around the image: drive C a folder with the plain example's
// start-up files, the bundled data, and a copy of it without the section
// file, with which a run takes the floppy, finishes what a cut run left
// there, then fails before it writes a file of its own.
class Machine {
 public:
  Machine() {
    for (const char* name : {"AUTOEXEC.BAT", "CONFIG.SYS"}) {
      dir_.Write(std::string("c/") + name, ReadWholeFile(kSource / "examples" / "plain-dos" / name));
    }
    fs::copy(kSource / "data", dir_.Folder("data"));
    fs::copy(kSource / "data", dir_.Folder("no-sections"));
    fs::remove(dir_.path() / "no-sections" / "boot.dat");
  }

  std::string ImagePath() const { return (dir_.path() / "a.img").string(); }
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }
  std::vector<std::string> Arguments(bool sections) const {
    return {"--drive", "a=" + ImagePath(), "--drive", "c=" + (dir_.path() / "c").string(),
            "--data", (dir_.path() / (sections ? "data" : "no-sections")).string()};
  }

 private:
  ScopedTempDir dir_;
};

struct Run {
  int status = -1;
  std::string out;
  std::string err;
  Files files;
  std::string unclean;  // what is wrong with the volume after it, or empty
  std::size_t uncommitted = 0;
};

std::string ShowRun(const char* what, const Run& run) {
  std::string_view out = run.out;
  const bool asked = out.starts_with(expected::kQuestions);
  if (asked) out.remove_prefix(expected::kQuestions.size());
  return std::string(what) + ": status " + std::to_string(run.status) + ", drive A:\n" +
         Show(run.files) + "    " + (run.unclean.empty() ? "clean" : "unclean: " + run.unclean) +
         (run.uncommitted ? ", " + std::to_string(run.uncommitted) + " sectors uncommitted" : "") +
         "\n  out" + (asked ? " after the questions: " : ": ") + Escaped(out) + "\n  err: " +
         Escaped(run.err) + "\n";
}

class InProcessRuns {
 public:
  InProcessRuns(Workbench& bench, const fatfs::VolumeLayout& layout) : bench_(bench), layout_(layout) {
    system_.AddImage(machine_.ImagePath(), bench_.image());
  }

  const Machine& machine() const { return machine_; }

  // A run of the whole program on the image as it stands; with
  // `boundaries`, the image at each of its commits and at its end.
  Run RunOn(bool sections, std::vector<Boundary>* boundaries = nullptr,
            std::function<void(std::size_t)> at_commit = nullptr) {
    bench_.Record(boundaries, std::move(at_commit));
    const InProcessResult result = RunInProcess(machine_.Arguments(sections), kAnswers, system_);
    bench_.Record(nullptr, nullptr);
    if (boundaries != nullptr) boundaries->push_back(bench_.Now());
    fatfs::MemoryBlockFile& image = bench_.image();
    return {result.status, result.out, result.err,
            fat_image_view::ReadRoot(image.bytes(), layout_).files,
            fat_image_view::Unclean(image, image.bytes(), layout_), image.pending_count()};
  }

 private:
  Workbench& bench_;
  const fatfs::VolumeLayout& layout_;
  Machine machine_;
  MemoryImageSystem system_{host::DefaultSystem()};
};

fatfs::VolumeLayout LayoutOf(fatfs::MemoryBlockFile& image) {
  const fatfs::Recognition recognition = fatfs::RecognizeImage(image);
  EXPECT_TRUE(recognition.found)
      << "refused as kind " << static_cast<int>(recognition.refusal.kind);
  return recognition.layout;
}

// What a crash state must be finished into: from the floppy before the run
// explored, and from that run and a good run done whole.
struct Wanted {
  Files users;
  Files old_pair;
  Files end_pair;  // where the run explored ends, done whole
  Files after_good_run;
};

// What is wrong with a finishing run's outcome, or empty.
std::string WrongWithFinishing(const Run& run, const Wanted& wanted) {
  std::string wrong;
  if (UsersFiles(run.files, wanted.users) != wanted.users) wrong += "the users' files changed; ";
  const Files pair = PairOf(run.files);
  if (pair != wanted.old_pair && pair != wanted.end_pair) {
    wrong += "the boot pair is neither the old one nor the new one; ";
  }
  if (run.status != 255 || !run.out.ends_with(expected::OpenError("boot.dat"))) {
    wrong += "it did not end at the missing section file; ";
  }
  if (!run.unclean.empty()) wrong += "the volume is not clean: " + run.unclean;
  if (run.uncommitted != 0) wrong += "it left changes uncommitted; ";
  return wrong;
}

// A good run leaves the users' files and the new pair, and nothing else,
// on a clean volume, all of it committed.
std::string WrongWithGoodRun(const Run& run, const Wanted& wanted) {
  std::string wrong;
  if (run.status != 0 || run.files != wanted.after_good_run) {
    wrong += "a good run after it did not leave the users' files and the new pair alone; ";
  }
  if (!run.unclean.empty()) wrong += "the volume is not clean after the good run: " + run.unclean;
  if (run.uncommitted != 0) wrong += "the good run left changes uncommitted; ";
  return wrong;
}

// Which pending sectors a cut may tear: those of files' data. A sector of
// the volume's own structures (the boot sector, the tables, FSInfo, the
// root folder) is written whole or not at all, as a disk writes a sector,
// just as the fake's names change whole; no order of writes could save a
// root folder sector that a cut filled with garbage.
// FAT32's root folder is a cluster chain in the data area: the images
// here keep it to its first cluster.
auto DataChangesOf(const fatfs::VolumeLayout& layout) {
  return [&layout](const Boundary& boundary) {
    const bool fat32 = layout.type == fatfs::FatType::kFat32;
    const std::uint64_t root = fat32 ? layout.cluster_offset(layout.root_cluster) : 0;
    std::vector<bool> data;
    for (const fatfs::PendingChange& change : boundary.pending) {
      const std::uint64_t at = change.sector * fatfs::MemoryBlockFile::kSectorBytes;
      const bool in_root = fat32 && at >= root && at < root + layout.cluster_bytes();
      data.push_back(at >= layout.cluster_offset(2) && !in_root);
    }
    return data;
  };
}

// Where a state comes from: a run's boundaries, one of them, one choice.
struct Cut {
  const char* run;
  const std::vector<Boundary>* boundaries;
  std::size_t at;
  CrashChoice choice;
};

// One scenario: the run explored, its states, and what they must become.
class ScenarioRun {
 public:
  explicit ScenarioRun(const Scenario& scenario)
      : scenario_(scenario), bench_(StartingImage(scenario)), layout_(LayoutOf(bench_.image())),
        runs_(bench_, layout_) {}

  // Runs the scenario whole and as explored, and notes what every state
  // must be finished into; false where a run did not end as it must.
  bool Prepare() {
    const Files before = Files(fat_image_view::ReadRoot(bench_.image().bytes(), layout_).files);
    const Run whole = runs_.RunOn(/*sections=*/true);
    EXPECT_EQ(whole.status, 0) << ShowRun("the run done whole", whole);
    EXPECT_EQ(whole.unclean, "");
    bench_.Load({});
    const Run explored = runs_.RunOn(true, &boundaries_, RefusalOf(scenario_.refusal));
    const bool refused = scenario_.refusal.kind != Refusal::Kind::kNone;
    EXPECT_EQ(explored.status, refused ? 255 : 0) << ShowRun("the run explored", explored);
    Files users = before;
    for (const std::string& name : kPair) users.erase(name);
    wanted_ = {users, PairOf(before), PairOf(explored.files), whole.files};
    if (refused) {
      EXPECT_EQ(wanted_.end_pair, wanted_.old_pair) << ShowRun("the run explored", explored);
      EXPECT_TRUE(refused_) << "the run never got into the swap";
    } else {
      EXPECT_EQ(explored.files, whole.files);
    }
    return !testing::Test::HasFailure();
  }

  const char* name() const { return scenario_.name; }
  Workbench& bench() { return bench_; }
  InProcessRuns& runs() { return runs_; }
  const fatfs::VolumeLayout& layout() const { return layout_; }
  const Wanted& wanted() const { return wanted_; }
  const std::vector<Boundary>& boundaries() const { return boundaries_; }

  // The image as `state` leaves it. It stays loaded until the next run or
  // view: what a report reads once the state's runs are done.
  const std::vector<char>& View(const Sectors& state) {
    bench_.Load(state);
    return bench_.image().bytes();
  }

  Files FilesOf(const Sectors& state) { return fat_image_view::ReadRoot(View(state), layout_).files; }

  // What each change pending at the cut's boundary is, read from the image
  // with all of them written.
  std::vector<fat_image_view::SectorRole> PendingRoles(const Cut& cut) {
    const Boundary& boundary = (*cut.boundaries)[cut.at];
    const std::vector<char>& written = View(Workbench::Written(boundary));
    std::vector<fat_image_view::SectorRole> roles;
    for (const fatfs::PendingChange& change : boundary.pending) {
      roles.push_back(fat_image_view::RoleOf(written, layout_, change.sector));
    }
    return roles;
  }

  // "the run explored cut at commit 5 of 24, 3 pending: kept sector 19
  // (root folder sector 0 (slots 0-15: ...)); lost ...".
  std::string Where(const Cut& cut) {
    std::vector<std::string> changes;
    const std::vector<fat_image_view::SectorRole> roles = PendingRoles(cut);
    for (std::size_t i = 0; i < roles.size(); ++i) {
      changes.push_back("sector " + std::to_string((*cut.boundaries)[cut.at].pending[i].sector) +
                        " (" + roles[i].detail + ")");
    }
    const bool end = cut.at + 1 == cut.boundaries->size();
    return std::string(cut.run) + " cut " +
           (end ? "at its end" : "at commit " + std::to_string(cut.at + 1)) + " of " +
           std::to_string(cut.boundaries->size() - 1) + ", " +
           crash::DescribeChoice(cut.choice, changes) + "\n";
  }

  // The structures the cuts tore, "FAT copy 1 and the root folder torn",
  // or "no sector torn".
  std::string TornStructures(const std::vector<const Cut*>& cuts) {
    std::set<std::string> torn;
    for (const Cut* cut : cuts) {
      if (cut->choice.torn) torn.insert(PendingRoles(*cut)[*cut->choice.torn].structure);
    }
    if (torn.empty()) return "no sector torn";
    std::string text;
    for (const std::string& structure : torn) text += (text.empty() ? "" : " and ") + structure;
    return text + " torn";
  }

 private:
  std::function<void(std::size_t)> RefusalOf(const Refusal& refusal) {
    if (refusal.kind == Refusal::Kind::kNone) return nullptr;
    return [this, refusal, swap_began = std::size_t{0}](std::size_t commit) mutable {
      fatfs::MemoryBlockFile& image = bench_.image();
      if (swap_began == 0) {
        const Files files = fat_image_view::ReadRoot(image.committed_bytes(), layout_).files;
        if (files.count("STARTWR1.OLD") == 0 && files.count("STARTWR2.OLD") == 0) return;
        swap_began = commit;
      }
      const bool now = commit - swap_began == refusal.commits_into_swap;
      refused_ = refused_ || now;
      if (refusal.kind == Refusal::Kind::kWrite && now) image.FailNthWrite(1);
      if (refusal.kind == Refusal::Kind::kCommit) image.FailCommits(now);
    };
  }

  const Scenario& scenario_;
  Workbench bench_;
  const fatfs::VolumeLayout layout_;
  InProcessRuns runs_;
  Wanted wanted_;
  std::vector<Boundary> boundaries_;
  bool refused_ = false;  // the refusal came in the run explored
};

// ---- The exploration in this process

class Exploration {
 public:
  explicit Exploration(const Scenario& scenario) : scenario_(scenario), run_(scenario) {}

  void Explore() {
    if (!run_.Prepare()) return;
    const std::vector<Boundary>& boundaries = run_.boundaries();
    explorer_.CountBoundaries(0, boundaries.size());
    crash::ForEachCrash(boundaries, crash::Breadth::kEveryCut, DataChangesOf(run_.layout()),
                        [&](std::size_t at, const CrashChoice& choice) {
                          ExploreState({"the run explored", &boundaries, at, choice},
                                       run_.bench().CrashState(boundaries[at], choice));
                        });
    std::cout << "[ image crash states ] " << scenario_.name << ": " << explorer_.Summary()
              << FailuresByTorn() << "; cuts of the run finished into the old pair " << finished_old_
              << ", into the new pair " << finished_new_ << "\n";
    // The cuts reach both sides of the swap, where the run gets past it.
    EXPECT_GT(finished_old_, 0);
    if (run_.wanted().end_pair != run_.wanted().old_pair) {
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
  std::string KeyOf(const Sectors& state) { return image_states::KeyOf(state, run_.bench().size()); }

  std::string OutcomeOf(const Run& run) {
    std::string outcome;
    for (const auto& [name, file] : PairOf(run.files)) outcome += fat_image_view::Show(file) + "\n";
    return outcome;
  }

  // Finishes `state` and checks it, then does the same for every state a
  // cut of that finishing run leaves at each of its boundaries, each held
  // also to be finished as `state` was.
  void ExploreState(const Cut& cut, const Sectors& state) {
    crash::CrashExplorer::Visit visit = explorer_.See(KeyOf(state), 0);
    if (!visit.first) return;
    run_.bench().Load(state);
    std::vector<Boundary> boundaries;
    const Run finishing = run_.runs().RunOn(/*sections=*/false, &boundaries);
    visit.outcome = OutcomeOf(finishing);
    finished_old_ += PairOf(finishing.files) == run_.wanted().old_pair;
    finished_new_ += PairOf(finishing.files) == PairOf(run_.wanted().after_good_run);
    Check({&cut}, state, finishing, "");
    explorer_.CountBoundaries(1, boundaries.size());
    crash::ForEachCrash(boundaries, scenario_.finishing, DataChangesOf(run_.layout()),
                        [&](std::size_t at, const CrashChoice& choice) {
                          const Cut again_cut{"  its finishing run", &boundaries, at, choice};
                          const Sectors cut_state = run_.bench().CrashState(boundaries[at], choice);
                          crash::CrashExplorer::Visit again = explorer_.See(KeyOf(cut_state), 1);
                          if (again.first) {
                            run_.bench().Load(cut_state);
                            const Run refinished = run_.runs().RunOn(false);
                            again.outcome = OutcomeOf(refinished);
                            Check({&cut, &again_cut}, cut_state, refinished,
                                  again.outcome != visit.outcome
                                      ? "it was finished otherwise than uncut; "
                                      : "");
                          } else if (again.outcome != visit.outcome) {
                            Report({&cut, &again_cut}, cut_state,
                                   "a state alike was finished otherwise than this one uncut\n");
                          }
                        });
  }

  // Checks a finishing run, then a good run after it on what it left.
  void Check(const std::vector<const Cut*>& cuts, const Sectors& state, const Run& finishing,
             std::string wrong) {
    wrong += WrongWithFinishing(finishing, run_.wanted());
    const Run good = run_.runs().RunOn(/*sections=*/true);
    wrong += WrongWithGoodRun(good, run_.wanted());
    if (wrong.empty()) return;
    Report(cuts, state, wrong + "\n  " + ShowRun("the finishing run", finishing) + "  " +
                            ShowRun("the good run", good));
  }

  // Counts a failure by what its cuts tore, and shows the first few of
  // each kind in full: the torn structures tell a fault of the order of
  // writes (none torn) from a sector that no order can keep whole.
  void Report(const std::vector<const Cut*>& cuts, const Sectors& state, const std::string& what) {
    explorer_.Fail();
    const std::string torn = run_.TornStructures(cuts);
    if (++failures_by_torn_[torn] > kShownOfEachKind) return;
    std::string where;
    for (const Cut* cut : cuts) where += run_.Where(*cut);
    ADD_FAILURE() << scenario_.name << " (" << torn << "): " << where << "  " << what
                  << "  left by the cut:\n"
                  << Show(run_.FilesOf(state));
  }

  std::string FailuresByTorn() const {
    std::string text;
    for (const auto& [torn, count] : failures_by_torn_) {
      text += (text.empty() ? "" : ", ") + std::to_string(count) + " with " + torn;
    }
    return text.empty() ? "" : " (" + text + ")";
  }

  static constexpr int kShownOfEachKind = 1;

  const Scenario& scenario_;
  ScenarioRun run_;
  crash::CrashExplorer explorer_;
  int finished_old_ = 0;
  int finished_new_ = 0;
  std::map<std::string, int> failures_by_torn_;
};

class ImageCrashStates : public testing::TestWithParam<Scenario> {};

TEST_P(ImageCrashStates, EveryCutOfTheRunOrOfItsFinishingLeavesOnePairTheUsersFilesAndACleanVolume) {
  Exploration(GetParam()).Explore();
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ImageCrashStates, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) {
                           return std::string(info.param.name);
                         });

// ---- A sample finished by the built program on image files, for fsck.fat

constexpr std::size_t kSampledStates = 200;

// `count` of the numbers below `total` (all of them where there are no
// more), chosen from a fixed seed by a partial Fisher-Yates shuffle with
// splitmix64: the same on every run and every platform.
std::vector<std::size_t> FixedSample(std::size_t total, std::size_t count) {
  std::vector<std::size_t> numbers(total);
  for (std::size_t i = 0; i < total; ++i) numbers[i] = i;
  std::uint64_t state = 0x5A3B1E5EEDull;
  const std::size_t taken = std::min(count, total);
  for (std::size_t i = 0; i < taken; ++i) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    std::swap(numbers[i], numbers[i + (z ^ (z >> 31)) % (total - i)]);
  }
  numbers.resize(taken);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

void WriteImage(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<char> ReadImage(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  return std::vector<char>(bytes.begin(), bytes.end());
}

// What fsck.fat -n finds wrong with the volume in `image`, or empty; it
// checks a volume from its start, so a partition's is copied out first.
std::string FsckProblems(const std::string& fsck, const std::vector<char>& image,
                         const fatfs::VolumeLayout& layout, const Machine& machine) {
  std::string volume = machine.ImagePath();
  if (layout.volume_offset != 0) {
    volume = machine.Path("volume.img");
    const auto begin = image.begin() + static_cast<std::ptrdiff_t>(layout.volume_offset);
    WriteImage(volume, std::vector<char>(begin, begin + std::uint64_t{layout.total_sectors} *
                                                            layout.bytes_per_sector));
  }
  const ProcessResult result = RunProcess(fsck, {"-n", volume}, "");
  return result.status == 0 ? "" : "fsck.fat -n, status " + std::to_string(result.status) + ":\n" +
                                       result.out + result.err;
}

// The files with the pair's stamps left out: the built program stamps the
// files it writes with the clock's time.
Files WithoutPairStamps(Files files) {
  for (const std::string& name : kPair) {
    if (files.count(name) != 0) files[name].stamps.clear();
  }
  return files;
}

std::string ShowProcess(const char* what, const ProcessResult& result, const Files& files,
                        const std::string& problems) {
  std::string_view out = result.out;
  if (out.starts_with(expected::kQuestions)) out.remove_prefix(expected::kQuestions.size());
  return std::string(what) + ": status " + std::to_string(result.status) + ", drive A:\n" +
         Show(files) + "    " + (problems.empty() ? "clean for fsck.fat\n" : problems) +
         "  out: " + Escaped(out) + "\n  err: " + Escaped(result.err) + "\n";
}

// One state of a scenario's run explored, and where it came from.
struct SampledState {
  ScenarioRun* run;
  Cut cut;
  Sectors state;
};

TEST(ImageCrashStateSample, FinishedByTheBuiltProgramOnImageFilesEachIsCleanForFsckFat) {
  SKIP_ON(Platform::kDos, "the DOS runner mounts only floppies; the DOS image tests check those");
  SKIP_ON(Platform::kWindows,
          "the states come from runs of this host's build, whose records name a process of this "
          "platform: the Windows build takes them for another machine's and leaves them alone");
  const std::string fsck = FindTool("fsck.fat");
  if (fsck.empty()) {
    if (std::getenv("STARTWRIGHT_TOOLS_REQUIRED") != nullptr) {
      FAIL() << "fsck.fat is not installed (dosfstools), and STARTWRIGHT_TOOLS_REQUIRED is set";
    }
    GTEST_SKIP() << "fsck.fat is not installed (dosfstools)";
  }
  // Every state a cut of each scenario's run explored leaves, once.
  std::vector<std::unique_ptr<ScenarioRun>> runs;
  std::vector<SampledState> states;
  for (const Scenario& scenario : kScenarios) {
    runs.push_back(std::make_unique<ScenarioRun>(scenario));
    ScenarioRun& run = *runs.back();
    ASSERT_TRUE(run.Prepare()) << scenario.name;
    std::set<std::string> seen;
    crash::ForEachCrash(run.boundaries(), crash::Breadth::kEveryCut, DataChangesOf(run.layout()),
                        [&](std::size_t at, const CrashChoice& choice) {
                          Sectors state = run.bench().CrashState(run.boundaries()[at], choice);
                          if (seen.insert(image_states::KeyOf(state, run.bench().size())).second) {
                            states.push_back({&run, {"the run explored", &run.boundaries(), at, choice},
                                              std::move(state)});
                          }
                        });
  }

  const Machine machine;
  std::size_t failed = 0;
  std::map<std::string, int> failures_by_torn;
  const std::vector<std::size_t> sample = FixedSample(states.size(), kSampledStates);
  for (std::size_t index : sample) {
    const SampledState& sampled = states[index];
    ScenarioRun& run = *sampled.run;
    const Wanted& wanted = run.wanted();
    WriteImage(machine.ImagePath(), run.bench().Bytes(sampled.state));
    const ProcessResult finishing = RunProgram(machine.Arguments(/*sections=*/false), kAnswers);
    std::vector<char> image = ReadImage(machine.ImagePath());
    const std::string finishing_problems = FsckProblems(fsck, image, run.layout(), machine);
    const Files finished = fat_image_view::ReadRoot(image, run.layout()).files;
    const ProcessResult good = RunProgram(machine.Arguments(/*sections=*/true), kAnswers);
    image = ReadImage(machine.ImagePath());
    const std::string good_problems = FsckProblems(fsck, image, run.layout(), machine);
    const Files after_good = fat_image_view::ReadRoot(image, run.layout()).files;

    std::string wrong;
    if (finishing.status != 255 || !finishing.out.ends_with(expected::OpenError("boot.dat"))) {
      wrong += "it did not end at the missing section file; ";
    }
    if (!finishing_problems.empty()) wrong += "fsck.fat finds the volume not clean; ";
    if (UsersFiles(finished, wanted.users) != wanted.users) wrong += "the users' files changed; ";
    if (PairOf(finished) != wanted.old_pair && PairOf(finished) != wanted.end_pair) {
      wrong += "the boot pair is neither the old one nor the new one; ";
    }
    if (good.status != 0 || WithoutPairStamps(after_good) != WithoutPairStamps(wanted.after_good_run)) {
      wrong += "a good run after it did not leave the users' files and the new pair alone; ";
    }
    if (!good_problems.empty()) wrong += "fsck.fat finds the volume not clean after the good run; ";
    if (wrong.empty()) continue;
    ++failed;
    const std::string torn = run.TornStructures({&sampled.cut});
    if (++failures_by_torn[torn] > 1) continue;
    ADD_FAILURE() << sampled.cut.run << " of " << run.name() << " (" << torn
                  << "): " << run.Where(sampled.cut) << "  " << wrong << "\n  "
                  << ShowProcess("the finishing run", finishing, finished, finishing_problems)
                  << "  " << ShowProcess("the good run", good, after_good, good_problems)
                  << "  left by the cut:\n"
                  << Show(run.FilesOf(sampled.state));
  }
  std::string by_torn;
  for (const auto& [torn, count] : failures_by_torn) {
    by_torn += (by_torn.empty() ? " (" : ", ") + std::to_string(count) + " with " + torn;
  }
  std::cout << "[ image crash states ] fsck.fat sample: " << sample.size() << " of " << states.size()
            << " states of the runs explored, each finished and then run well by the built program; "
            << failed << " failed" << (by_torn.empty() ? "" : by_torn + ")") << "\n";
  EXPECT_EQ(sample.size(), std::min(kSampledStates, states.size()));
  EXPECT_EQ(failed, 0u);
}

}  // namespace
