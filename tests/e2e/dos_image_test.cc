// The DOS build under DOSBox on FAT12 floppy images, where DOSBox's own FAT
// code reads and writes the disk as DOS would: the same machines run
// through it and through this tree's host build (on a folder holding the
// same files, or on a copy of the same image) must give the same console
// output, exit status and files, but where DOSBox's FAT code needs more
// room than DOS would (each test says where); the image must stay whole
// (fsck.fat), the files no replacement record names must never be touched,
// and a full disk or root directory must leave the image's files as they
// were. Runs only with STARTWRIGHT_TEST_PLATFORM=dos.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "builder/record_format.h"
#include "dos_floppies.h"
#include "dos_floppy_image.h"
#include "expected_console.h"
#include "floppy_bytes.h"
#include "program_under_test.h"
#include "root_entries.h"
#include "scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = STARTWRIGHT_SOURCE_DIR;
const std::string kAnswers = "n\nn\n2\n";

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  Floppy floppy;
};

// One machine (drive C and the data folder) whose floppy is an image for
// the DOS build and a folder of the same files for the host build.
class ImageMachine {
 public:
  explicit ImageMachine(const std::string& example = "plain-dos")
      : image_(dir_.path() / "a.img"),
        host_image_(dir_.path() / "a-host.img", image_.layout(), DiskImage::Make::kExisting) {
    fs::copy(kSource / "examples" / example, dir_.Folder("c"));
    fs::copy(kSource / "data", dir_.Folder("data"));
    dir_.Folder("a-host");
  }

  const FloppyImage& image() const { return image_; }
  // The copy of the image that RunBothOnImage gave the host build.
  const DiskImage& host_image() const { return host_image_; }
  const fs::path& path() const { return dir_.path(); }

  // A file on both floppies. The attributes are the image's; a read-only
  // one is read-only on the host too.
  void Put(const std::string& name, const std::string& contents,
           const std::string& attributes = "") const {
    image_.Put(name, contents, attributes);
    dir_.Write("a-host/" + name, contents);
    if (attributes.find("+r") != std::string::npos) {
      fs::permissions(dir_.path() / "a-host" / name,
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
  }
  void PutFolder(const std::string& name) const {
    image_.MakeFolder(name);
    dir_.Folder("a-host/" + name);
  }
  void Append(const std::string& relative, const std::string& text) const {
    dir_.Write(relative, ReadWholeFile(dir_.path() / relative) + text);
  }
  void Remove(const std::string& relative) const { fs::remove(dir_.path() / relative); }

  Outcome RunDos(const std::string& input) const {
    ProcessResult result = RunProgram(Arguments(image_.path()), input);
    return {result.status, result.out, result.err, image_.Files()};
  }
  Outcome RunHost(const std::string& input) const {
    ProcessResult result = RunProcess(STARTWRIGHT_BINARY, Arguments(dir_.path() / "a-host"), input);
    return {result.status, result.out, result.err, ReadFloppyFolder(dir_.path() / "a-host")};
  }
  // The host build with `image` as drive A: it reads and writes FAT
  // images itself.
  Outcome RunHostOnImage(const DiskImage& image, const std::string& input) const {
    ProcessResult result = RunProcess(STARTWRIGHT_BINARY, Arguments(image.path()), input);
    return {result.status, result.out, result.err, image.Files()};
  }

  // One floppy image, two builds: STARTWR.COM under DOSBox on the image,
  // the host build on a copy of it made before either run.
  struct Both {
    Outcome dos;
    Outcome host;
  };
  Both RunBothOnImage(const std::string& input) const {
    fs::copy_file(image_.path(), host_image_.path(), fs::copy_options::overwrite_existing);
    Outcome dos = RunDos(input);
    return {dos, RunHostOnImage(host_image_, input)};
  }

 private:
  std::vector<std::string> Arguments(const fs::path& floppy) const {
    return {"--drive", "c=" + (dir_.path() / "c").string(), "--drive", "a=" + floppy.string(),
            "--data", (dir_.path() / "data").string()};
  }

  ScopedTempDir dir_;
  FloppyImage image_;
  DiskImage host_image_;
};

// Runs the machine through both builds and expects the same result and a
// whole image; gives the DOS build's.
Outcome ExpectSameAsHost(const ImageMachine& machine, const std::string& input = kAnswers) {
  Outcome host = machine.RunHost(input);
  Outcome dos = machine.RunDos(input);
  EXPECT_EQ(dos.status, host.status);
  EXPECT_EQ(dos.out, host.out);
  EXPECT_EQ(dos.err, "");
  EXPECT_EQ(NamesOn(dos.floppy), NamesOn(host.floppy));
  for (const auto& [name, contents] : host.floppy) {
    EXPECT_TRUE(dos.floppy[name] == contents) << name << " differs";
  }
  EXPECT_EQ(machine.image().Problems(), "");
  return dos;
}

// Each name's attributes as the image shows them.
std::map<std::string, std::string> AttributesOf(const FloppyImage& image,
                                                const std::vector<std::string>& names) {
  std::map<std::string, std::string> attributes;
  for (const std::string& name : names) attributes[name] = image.Attributes(name);
  return attributes;
}

std::string LongLines(const std::string& start, int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += start + std::to_string(i) + " /with /some /options\r\n";
  return lines;
}

// A replacement record as a run that is cut short leaves it, written with
// the program's own format, and checked to read back as meant.
std::string RecordSaying(const builder::RecordSlot& newest) {
  std::string bytes = builder::EncodeNewRecord(newest);
  builder::DecodedRecord decoded = builder::DecodeRecord(bytes);
  EXPECT_EQ(decoded.kind, builder::RecordKind::kValid);
  EXPECT_EQ(decoded.slot.phase, newest.phase);
  EXPECT_EQ(decoded.slot.owner, newest.owner);
  return bytes;
}

builder::RecordSlot SlotNaming(const char* fresh1, const char* kept1, const char* fresh2,
                               const char* kept2) {
  builder::RecordSlot slot;
  slot.files[0] = {"AUTOEXEC.BAT", true, fresh1, kept1, {}, {}};
  slot.files[1] = {"CONFIG.SYS", true, fresh2, kept2, {}, {}};
  return slot;
}

class DosImage : public testing::Test {
 protected:
  void SetUp() override {
    if (TestedPlatform() != Platform::kDos) GTEST_SKIP() << "runs only against the DOS build";
  }
};

TEST_F(DosImage, RunsOnAFloppyImageGiveWhatTheHostBuildGives) {
  struct Case {
    const char* what;
    const char* machine;
    const char* input;
    std::vector<std::pair<std::string, std::string>> floppy;
  } cases[] = {
      {"an empty floppy", "plain-dos", "n\nn\n2\n", {}},
      {"old boot files and a file of the user's", "plain-dos", "y\ny\n3\n",
       {{"AUTOEXEC.BAT", "old start-up file\r\n"}, {"CONFIG.SYS", "old system file\r\n"},
        {"GAMES.TXT", "mine\r\n"}}},
      {"the menu machine over an old start-up file", "menu-dos", "y\r\ny\r\n9\r\n",
       {{"AUTOEXEC.BAT", LongLines("rem old ", 60)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageMachine machine(c.machine);
    for (const auto& [name, contents] : c.floppy) machine.Put(name, contents);
    Outcome dos = ExpectSameAsHost(machine, c.input);
    EXPECT_EQ(dos.status, 0);
    EXPECT_EQ(machine.image().Attributes("AUTOEXEC.BAT"), "A");
    EXPECT_EQ(machine.image().Attributes("CONFIG.SYS"), "A");
  }
}

TEST_F(DosImage, NewBootFilesKeepTheHiddenAndSystemAttributesAndGetArchive) {
  struct Case {
    const char* startup;
    const char* system;
  } cases[] = {
      {"+h", "+s"}, {"+h +s", "-a"}, {"+h +s -a", "+h -a"}, {"+s -a", "+h +s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.startup) + " / " + c.system);
    ImageMachine machine;
    machine.Put("AUTOEXEC.BAT", "old start-up file\r\n", c.startup);
    machine.Put("CONFIG.SYS", "old system file\r\n", c.system);
    const std::string startup = machine.image().Attributes("AUTOEXEC.BAT");
    const std::string system = machine.image().Attributes("CONFIG.SYS");
    EXPECT_EQ(ExpectSameAsHost(machine).status, 0);
    EXPECT_EQ(machine.image().Attributes("AUTOEXEC.BAT"), KeptAttributes(startup));
    EXPECT_EQ(machine.image().Attributes("CONFIG.SYS"), KeptAttributes(system));
  }
}

TEST_F(DosImage, FilesAtTheProgramsNamesThatNoRecordListsAreNeverTouched) {
  // Leftovers of an earlier version (which kept no record), and files of
  // the user's at every temporary name in any case and with any attribute,
  // or a folder: the run takes other names and leaves these as they are.
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> files;  // name, attributes
    const char* folder = nullptr;
  } cases[] = {
      {"an earlier version's kept old file", {{"STARTWR1.OLD", ""}}},
      {"an earlier version's fresh files", {{"STARTWR1.NEW", ""}, {"STARTWR2.NEW", "+h"}}},
      {"all four names", {{"STARTWR1.NEW", ""}, {"STARTWR1.OLD", "-a"},
                          {"STARTWR2.NEW", "+s"}, {"STARTWR2.OLD", "+r"}}},
      {"all four in other cases", {{"startwr1.new", "+h +s"}, {"StartWr1.Old", ""},
                                   {"startWR2.NEW", "+r"}, {"Startwr2.old", "+h"}}},
      {"a folder and a file", {{"STARTWR2.OLD", "+s"}}, "STARTWR1.NEW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageMachine machine;
    machine.Put("AUTOEXEC.BAT", "old start-up file\r\n");
    machine.Put("CONFIG.SYS", "old system file\r\n");
    std::vector<std::string> names;
    for (const auto& [name, attributes] : c.files) {
      machine.Put(name, std::string("kept: ") + name + "\r\n", attributes);
      names.push_back(name);
    }
    if (c.folder) machine.PutFolder(c.folder);
    const Floppy before = machine.image().Files();
    const auto attributes = AttributesOf(machine.image(), names);
    Outcome dos = ExpectSameAsHost(machine);
    EXPECT_EQ(dos.status, 0);
    for (const auto& [name, contents] : before) {
      if (name != "AUTOEXEC.BAT" && name != "CONFIG.SYS") {
        EXPECT_EQ(dos.floppy[name], contents) << name;
      }
    }
    EXPECT_EQ(AttributesOf(machine.image(), names), attributes);
  }
}

TEST_F(DosImage, AFileOfTheUsersAtTheRecordsNameStopsTheRunAndStaysAsItIs) {
  struct Case {
    const char* name;
    const char* contents;  // nullptr for a folder
    const char* attributes;
  } cases[] = {
      {"STARTWR.REC", "my own notes\r\n", ""},
      {"startwr.rec", "STARTWRIGHT notes of mine\r\n", "+h"},
      {"StartWr.Rec", "read-only notes\r\n", "+r +s"},
      {"STARTWR.REC", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.contents ? " " : " folder ") + c.attributes);
    ImageMachine machine;
    machine.Put("AUTOEXEC.BAT", "old start-up file\r\n");
    machine.Put("CONFIG.SYS", "old system file\r\n");
    if (c.contents) {
      machine.Put(c.name, c.contents, c.attributes);
    } else {
      machine.PutFolder(c.name);
    }
    const Floppy before = machine.image().Files();
    const auto attributes = AttributesOf(machine.image(), {"AUTOEXEC.BAT", "CONFIG.SYS", c.name});
    Outcome dos = ExpectSameAsHost(machine);
    EXPECT_EQ(dos.status, 255);
    EXPECT_EQ(dos.out, expected::kQuestions + expected::kWritingStartup +
                           expected::OpenError("a:\\autoexec.bat"));
    EXPECT_EQ(dos.floppy, before);
    EXPECT_EQ(AttributesOf(machine.image(), {"AUTOEXEC.BAT", "CONFIG.SYS", c.name}), attributes);
  }
}

TEST_F(DosImage, AReadOnlyStartUpFileIsRefusedAsOnTheHost) {
  ImageMachine machine;
  machine.Put("AUTOEXEC.BAT", "old start-up file\r\n", "+r");
  machine.Put("CONFIG.SYS", "old system file\r\n");
  const Floppy before = machine.image().Files();
  Outcome dos = ExpectSameAsHost(machine);
  EXPECT_EQ(dos.status, 255);
  EXPECT_EQ(dos.out, expected::kQuestions + expected::kWritingStartup +
                         expected::OpenError("a:\\autoexec.bat"));
  EXPECT_EQ(dos.floppy, before);
  EXPECT_EQ(machine.image().Attributes("AUTOEXEC.BAT"), "AR");
}

// The reports a run on a floppy that lacks room may end with: a boot file
// that cannot be begun (the record or a temporary has no room) or written.
bool IsReportOfNoRoom(const std::string& out) {
  for (const char* path : {"a:\\autoexec.bat", "a:\\config.sys"}) {
    for (const std::string& report : {expected::OpenError(path), expected::WriteError(path)}) {
      if (out.ends_with(report) && out.starts_with(expected::kQuestions)) return true;
    }
  }
  return false;
}

TEST_F(DosImage, AFullFloppyImageIsReportedAndItsFilesStayAsTheyWere) {
  ImageMachine machine;
  machine.Put("AUTOEXEC.BAT", "old start-up file\r\n");
  machine.Put("CONFIG.SYS", "old system file\r\n");
  machine.image().FillUpTo(0);
  const Floppy before = machine.image().Files();
  Outcome dos = machine.RunDos(kAnswers);
  EXPECT_EQ(dos.status, 255);
  EXPECT_TRUE(dos.out == expected::kQuestions + expected::kWritingStartup +
                             expected::WriteError("a:\\autoexec.bat") ||
              dos.out == expected::kQuestions + expected::kWritingStartup +
                             expected::OpenError("a:\\autoexec.bat"))
      << dos.out.substr(expected::kQuestions.size());
  EXPECT_EQ(dos.floppy, before);
  EXPECT_EQ(machine.image().Problems(), "");
}

TEST_F(DosImage, WithRoomForAFewClustersTheNewFilesStandOrTheOldOnesStay) {
  // Boot files of several clusters each, so that the floppy runs out of
  // room at every step: the record, either temporary, or the swap.
  auto grow = [](const ImageMachine& machine) {
    machine.Append("c/AUTOEXEC.BAT", LongLines("lh c:\\mouse\\mouse.com /q", 60));
    machine.Append("c/CONFIG.SYS", LongLines("device=c:\\dos\\himem.sys /x", 60));
  };
  ImageMachine reference;
  grow(reference);
  Outcome wanted = reference.RunHost(kAnswers);
  ASSERT_EQ(wanted.status, 0);
  const long needed =
      (static_cast<long>(wanted.floppy["AUTOEXEC.BAT"].size() + wanted.floppy["CONFIG.SYS"].size()) +
       FloppyImage::kClusterBytes - 1) / FloppyImage::kClusterBytes;
  ASSERT_GE(needed, 6);
  long first_success = -1;
  for (long room = 0; room <= needed + 4; ++room) {
    SCOPED_TRACE("room for " + std::to_string(room) + " clusters");
    ImageMachine machine;
    grow(machine);
    machine.Put("AUTOEXEC.BAT", "old start-up file\r\n");
    machine.Put("GAMES.TXT", "mine\r\n");
    machine.image().FillUpTo(room);
    const Floppy before = machine.image().Files();
    Outcome dos = machine.RunDos(kAnswers);
    if (dos.status == 0) {
      if (first_success < 0) first_success = room;
      EXPECT_EQ(dos.floppy["AUTOEXEC.BAT"], wanted.floppy["AUTOEXEC.BAT"]);
      EXPECT_EQ(dos.floppy["CONFIG.SYS"], wanted.floppy["CONFIG.SYS"]);
      EXPECT_EQ(dos.floppy["GAMES.TXT"], "mine\r\n");
    } else {
      EXPECT_EQ(dos.status, 255);
      EXPECT_TRUE(IsReportOfNoRoom(dos.out)) << dos.out.substr(expected::kQuestions.size());
      EXPECT_EQ(dos.floppy, before);
      // More room never makes a run fail that less room let through.
      EXPECT_LT(first_success, 0);
    }
    EXPECT_EQ(machine.image().Problems(), "");
  }
  // The new files never fit in less than their own clusters, and did fit
  // with room for the record's two besides and a cluster each for the
  // files' last parts.
  EXPECT_GE(first_success, needed);
  EXPECT_LE(first_success, needed + 4);
}

TEST_F(DosImage, WithAFullRootDirectoryTheNewFilesStandOrTheOldOnesStay) {
  // The record and the two temporaries each take a directory entry; DOSBox
  // also wants a free entry for each rename (it adds the new entry before
  // it removes the old one), where DOS renames in place.
  int first_success = -1;
  for (int free_entries = 0; free_entries <= 5; ++free_entries) {
    SCOPED_TRACE(std::to_string(free_entries) + " free entries");
    ImageMachine machine;
    machine.Put("AUTOEXEC.BAT", "old start-up file\r\n");
    machine.Put("CONFIG.SYS", "old system file\r\n");
    LeaveFreeRootEntries(machine.image(), free_entries);
    const Floppy before = machine.image().Files();
    Outcome dos = machine.RunDos(kAnswers);
    if (free_entries == 0) {
      EXPECT_EQ(dos.out, expected::kQuestions + expected::kWritingStartup +
                             expected::OpenError("a:\\autoexec.bat"));
    }
    if (dos.status == 0) {
      if (first_success < 0) first_success = free_entries;
      EXPECT_EQ(NamesOn(dos.floppy), NamesOn(before));
      EXPECT_NE(dos.floppy["AUTOEXEC.BAT"], before.at("AUTOEXEC.BAT"));
    } else {
      EXPECT_EQ(dos.status, 255);
      EXPECT_TRUE(IsReportOfNoRoom(dos.out)) << dos.out.substr(expected::kQuestions.size());
      EXPECT_EQ(dos.floppy, before);
      EXPECT_LT(first_success, 0);
    }
    EXPECT_EQ(machine.image().Problems(), "");
  }
  EXPECT_GE(first_success, 3);
  EXPECT_LE(first_success, 4);
}

// The names whose files differ between two floppies (a name rather than
// a megabyte of fill), or empty where they hold the same files byte for
// byte.
std::string Differences(const Floppy& one, const Floppy& other) {
  std::string names;
  for (const auto& [name, contents] : one) {
    auto found = other.find(name);
    if (found == other.end() || found->second != contents) names += " " + name;
  }
  for (const auto& entry : other) {
    if (!one.contains(entry.first)) names += " " + entry.first;
  }
  return names;
}

// Expects the failed run to have left the floppy's files as they were.
void ExpectFilesKept(const Outcome& run, const Floppy& before) {
  EXPECT_EQ(run.status, 255);
  EXPECT_TRUE(IsReportOfNoRoom(run.out)) << run.out.substr(expected::kQuestions.size());
  EXPECT_EQ(Differences(run.floppy, before), "");
}

long ClustersOf(std::size_t bytes) {
  return (static_cast<long>(bytes) + FloppyImage::kClusterBytes - 1) / FloppyImage::kClusterBytes;
}

// What a run on a floppy with `room` free clusters shows: it makes the
// record, then the two temporaries, of `sizes` bytes in turn, and stops at
// the first that does not fit. DOS and the host build's FAT code give a
// file the clusters its bytes fill. DOSBox's FAT code takes the next
// cluster, while one is free, as soon as a write fills one: a file whose
// data end at a cluster's end, as the record's do, holds a cluster more
// than its bytes fill until it is removed, so that the DOS build under
// DOSBox runs out of room one cluster sooner than the host build.
std::string ConsoleOfRun(long room, const std::vector<std::size_t>& sizes, bool under_dosbox) {
  const std::string stops[] = {
      expected::kWritingStartup + expected::OpenError("a:\\autoexec.bat"),  // at the record
      expected::kWritingStartup + expected::WriteError("a:\\autoexec.bat"),
      expected::kWritingBoth + expected::WriteError("a:\\config.sys"),
  };
  for (std::size_t file = 0; file < sizes.size(); ++file) {
    if (ClustersOf(sizes[file]) > room) return expected::kQuestions + stops[file];
    room -= ClustersOf(sizes[file]);
    if (under_dosbox && sizes[file] % FloppyImage::kClusterBytes == 0 && room > 0) --room;
  }
  return expected::kQuestions + expected::kWritingBoth;
}

TEST_F(DosImage, WithRoomForAFewClustersTheDosAndHostBuildsEndAlikeButForDosBoxsCluster) {
  // The old boot files, a cluster or more each, are renamed aside, never
  // copied: the room a run needs is the same with them as without.
  const std::string old_startup = LongLines("rem old start-up file ", 20);
  const std::string old_system = LongLines("rem old system file ", 20);
  ASSERT_GE(static_cast<long>(std::min(old_startup.size(), old_system.size())),
            FloppyImage::kClusterBytes);
  Outcome wanted = ImageMachine().RunHost(kAnswers);
  ASSERT_EQ(wanted.status, 0);
  const std::vector<std::size_t> sizes = {builder::kRecordBytes,
                                          wanted.floppy["AUTOEXEC.BAT"].size(),
                                          wanted.floppy["CONFIG.SYS"].size()};
  const std::string written = expected::kQuestions + expected::kWritingBoth;
  ASSERT_EQ(ConsoleOfRun(5, sizes, true), written) << "the table would hold no run that has room";
  for (bool old_files : {false, true}) {
    for (long room = 0; room <= 5; ++room) {
      SCOPED_TRACE((old_files ? "old boot files, room for " : "no boot files, room for ") +
                   std::to_string(room) + " clusters");
      ImageMachine machine;
      if (old_files) {
        machine.Put("AUTOEXEC.BAT", old_startup);
        machine.Put("CONFIG.SYS", old_system);
      }
      machine.image().FillUpTo(room);
      const Floppy before = machine.image().Files();
      ImageMachine::Both both = machine.RunBothOnImage(kAnswers);
      const std::string dos_console = ConsoleOfRun(room, sizes, true);
      const std::string host_console = ConsoleOfRun(room, sizes, false);
      if (dos_console == host_console) {
        EXPECT_EQ(both.dos.status, both.host.status);
        EXPECT_EQ(both.dos.out, both.host.out);
        EXPECT_EQ(Differences(both.dos.floppy, both.host.floppy), "");
      }
      EXPECT_EQ(both.dos.err, "");
      for (auto [run, console] : {std::pair{&both.dos, dos_console}, {&both.host, host_console}}) {
        EXPECT_EQ(run->out, console);
        if (console == written) {
          EXPECT_EQ(run->status, 0);
          EXPECT_EQ(run->floppy["AUTOEXEC.BAT"], wanted.floppy["AUTOEXEC.BAT"]);
          EXPECT_EQ(run->floppy["CONFIG.SYS"], wanted.floppy["CONFIG.SYS"]);
          EXPECT_EQ(run->floppy.size(), 3u);  // the fill beside the new pair
        } else {
          ExpectFilesKept(*run, before);
        }
      }
      EXPECT_EQ(machine.image().Problems(), "");
      EXPECT_EQ(machine.host_image().Problems(), "");
    }
  }
}

TEST_F(DosImage, WithAFewFreeRootEntriesEachBuildEndsAsItsRenamesAllow) {
  // The record and the two temporaries take an entry each. The host
  // build's FAT code renames an entry in place, so three free entries let
  // it through; DOSBox's rename adds the new entry before it removes the
  // old one, so the DOS build needs a fourth for its first swap.
  struct Case {
    int free_entries;
    int dos_status;
    int host_status;
  } cases[] = {
      {0, 255, 255}, {1, 255, 255}, {2, 255, 255},
      {3, 255, 0},  // DOSBox's rename finds no free entry for the new name
      {4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.free_entries) + " free entries");
    ImageMachine machine;
    machine.Put("AUTOEXEC.BAT", "old start-up file\r\n");
    machine.Put("CONFIG.SYS", "old system file\r\n");
    LeaveFreeRootEntries(machine.image(), c.free_entries);
    const Floppy before = machine.image().Files();
    ImageMachine::Both both = machine.RunBothOnImage(kAnswers);
    EXPECT_EQ(both.dos.status, c.dos_status);
    EXPECT_EQ(both.host.status, c.host_status);
    for (const Outcome* run : {&both.dos, &both.host}) {
      if (run->status == 0) {
        EXPECT_EQ(run->out, expected::kQuestions + expected::kWritingBoth);
        EXPECT_EQ(NamesOn(run->floppy), NamesOn(before));
        EXPECT_NE(run->floppy.at("AUTOEXEC.BAT"), before.at("AUTOEXEC.BAT"));
      } else {
        ExpectFilesKept(*run, before);
      }
    }
    EXPECT_EQ(machine.image().Problems(), "");
    EXPECT_EQ(machine.host_image().Problems(), "");
  }
}

TEST_F(DosImage, ARecordOfADosRunCutShortIsFinishedByTheNextRunAsOnTheHost) {
  // A record that DOS wrote names no owner: the next run finishes what it
  // lists, and only that, then makes its own replacement. The temporaries
  // it lists may be other names than the first ones, which files of the
  // user's held.
  struct Case {
    const char* what;
    builder::Phase phase;
    int swapped;
    std::vector<std::pair<const char*, const char*>> floppy;
    builder::RecordSlot names;
  } cases[] = {
      {"cut short while writing", builder::Phase::kWriting, 0,
       {{"AUTOEXEC.BAT", "old\r\n"}, {"CONFIG.SYS", "old\r\n"}, {"STARTWR1.NEW", "new\r\n"},
        {"STARTWR2.NEW", "ha"}},
       SlotNaming("STARTWR1.NEW", "STARTWR1.OLD", "STARTWR2.NEW", "STARTWR2.OLD")},
      {"cut short after the first swap", builder::Phase::kSwapping, 1,
       {{"AUTOEXEC.BAT", "new\r\n"}, {"STARTWR1.OLD", "old\r\n"}, {"STARTWR2.NEW", "new\r\n"},
        {"CONFIG.SYS", "old\r\n"}},
       SlotNaming("STARTWR1.NEW", "STARTWR1.OLD", "STARTWR2.NEW", "STARTWR2.OLD")},
      {"cut short with both new files in place", builder::Phase::kDone, 0,
       {{"AUTOEXEC.BAT", "new\r\n"}, {"STARTWR1.OLD", "old\r\n"}, {"CONFIG.SYS", "new\r\n"},
        {"STARTWR2.OLD", "old\r\n"}},
       SlotNaming("STARTWR1.NEW", "STARTWR1.OLD", "STARTWR2.NEW", "STARTWR2.OLD")},
      {"other names, the user's files beside", builder::Phase::kWriting, 0,
       {{"AUTOEXEC.BAT", "old\r\n"}, {"CONFIG.SYS", "old\r\n"}, {"STARTWR1.NEW", "mine\r\n"},
        {"STARTWR2.OLD", "mine too\r\n"}, {"STARTWR3.NEW", "new\r\n"}, {"STARTWR4.NEW", "new"}},
       SlotNaming("STARTWR3.NEW", "STARTWR1.OLD", "STARTWR4.NEW", "STARTWR3.OLD")},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without boot.dat the run ends before it writes: the finishing shows,
    // and the run's own record is gone again.
    for (bool whole_run : {false, true}) {
      SCOPED_TRACE(whole_run ? "whole run" : "without boot.dat");
      ImageMachine machine;
      if (!whole_run) machine.Remove("data/boot.dat");
      for (const auto& [name, contents] : c.floppy) machine.Put(name, contents);
      c.names.phase = c.phase;
      c.names.swapped = c.swapped;
      machine.Put("STARTWR.REC", RecordSaying(c.names));
      Outcome dos = ExpectSameAsHost(machine);
      EXPECT_EQ(dos.status, whole_run ? 0 : 255);
      EXPECT_EQ(dos.floppy.count("STARTWR.REC"), 0u);
      for (const auto& [name, contents] : c.floppy) {
        if (std::string(contents).starts_with("mine")) {
          EXPECT_EQ(dos.floppy[name], contents) << name;
        }
      }
    }
  }
}

// What fsck.fat -n finds on an image beyond lost clusters: every line of
// its report but blank ones, its name and version, the clusters it would
// reclaim, that it leaves the image as it is, and its count of files.
std::string BeyondLostClusters(const std::string& fsck_output) {
  static const std::regex kept(
      "|fsck\\.fat .*"
      "|Reclaimed \\d+ unused clusters? \\(\\d+ bytes\\)( in \\d+ chains?)?\\."
      "|Leaving filesystem unchanged\\."
      "|\\S+: \\d+ files, \\d+/\\d+ clusters");
  std::string beyond;
  std::stringstream lines(fsck_output);
  for (std::string line; std::getline(lines, line);) {
    if (!std::regex_match(line, kept)) beyond += line + "\n";
  }
  return beyond;
}

// Expects fsck.fat -n to find `lost` clusters in use that no file holds,
// and nothing else.
void ExpectOnlyLostClusters(const DiskImage& image, long lost) {
  const FsckReport report = image.Check();
  EXPECT_NE(report.status, 0);
  EXPECT_NE(report.output.find("Reclaimed " + std::to_string(lost) + " unused clusters (" +
                               std::to_string(lost * FloppyImage::kClusterBytes) + " bytes)"),
            std::string::npos)
      << report.output;
  EXPECT_EQ(BeyondLostClusters(report.output), "");
}

TEST_F(DosImage, ClustersADosRunCutShortLeftLostAreRefusedByTheHostBuildUntilFsckFreesThem) {
  // DOS writes the table before an entry's size and start: a run cut
  // while it wrote the second temporary leaves a chain marked in use that
  // the entry, still of size 0 and start 0, does not reach. The next DOS
  // run finishes the record through int 21h, which has no way to free that
  // chain; the host build then refuses the image until fsck.fat frees it.
  const long lost = 3;
  const std::string cut_bytes(lost * FloppyImage::kClusterBytes, 'c');  // the cut file's data
  ImageMachine machine;
  machine.Put("AUTOEXEC.BAT", "old start-up file\r\n");
  machine.Put("CONFIG.SYS", "old system file\r\n");
  machine.Put("GAMES.TXT", "mine\r\n");
  const Outcome wanted = machine.RunHost(kAnswers);  // on the floppy's folder
  ASSERT_EQ(wanted.status, 0);
  machine.image().Put("STARTWR1.NEW", wanted.floppy.at("AUTOEXEC.BAT"));
  machine.image().Put("STARTWR2.NEW", cut_bytes);
  builder::RecordSlot slot =
      SlotNaming("STARTWR1.NEW", "STARTWR1.OLD", "STARTWR2.NEW", "STARTWR2.OLD");
  slot.phase = builder::Phase::kWriting;
  machine.image().Put("STARTWR.REC", RecordSaying(slot));
  std::string bytes = machine.image().Bytes();
  const std::size_t cut = floppy_bytes::EntryOf(bytes, "STARTWR2NEW");
  ASSERT_NE(floppy_bytes::FatEntry(bytes, floppy_bytes::FirstCluster(bytes, cut)), 0u);
  floppy_bytes::SetCluster(bytes, cut, 0);
  floppy_bytes::SetSize(bytes, cut, 0);
  floppy_bytes::Overwrite(machine.image(), bytes);
  ExpectOnlyLostClusters(machine.image(), lost);

  const Outcome dos = machine.RunDos(kAnswers);
  EXPECT_EQ(dos.status, 0);
  EXPECT_EQ(dos.out, expected::kQuestions + expected::kWritingBoth);
  EXPECT_EQ(dos.err, "");
  EXPECT_EQ(Differences(dos.floppy, wanted.floppy), "");
  ExpectOnlyLostClusters(machine.image(), lost);

  const std::string image = machine.image().path().string();
  bytes = machine.image().Bytes();
  const Outcome refused = machine.RunHostOnImage(machine.image(), kAnswers);
  EXPECT_EQ(refused.status, 255);
  EXPECT_EQ(refused.out, expected::kQuestions + expected::kWritingStartup +
                             expected::WriteError("a:\\autoexec.bat"));
  const std::string advice = "startwright: cannot write a:\\autoexec.bat (" + image +
                             "::autoexec.bat): the file system in the image has clusters in use "
                             "that no file holds: fsck.fat -a " + image +
                             " (or chkdsk /f in DOS) frees them\n";
  EXPECT_TRUE(refused.err.ends_with("\n" + advice) || refused.err == advice) << refused.err;
  EXPECT_TRUE(machine.image().Bytes() == bytes) << "the refused image changed";

  const ProcessResult freed = RunProcess(FindTool("fsck.fat"), {"-a", image}, "");
  EXPECT_EQ(freed.status, 1) << freed.out << freed.err;  // errors found and mended
  ASSERT_EQ(machine.image().Problems(), "");
  // fsck.fat -a keeps the freed chain's bytes as a file of their own.
  const Floppy freed_files = machine.image().Files();
  std::vector<std::string> saved;
  for (const auto& [name, contents] : freed_files) {
    if (!wanted.floppy.contains(name)) saved.push_back(contents);
  }
  EXPECT_EQ(saved, std::vector<std::string>{cut_bytes});
  const Outcome mended = machine.RunHostOnImage(machine.image(), kAnswers);
  EXPECT_EQ(mended.status, 0) << mended.err;
  EXPECT_EQ(mended.out, expected::kQuestions + expected::kWritingBoth);
  EXPECT_EQ(Differences(mended.floppy, freed_files), "");
  EXPECT_EQ(mended.floppy.at("AUTOEXEC.BAT"), wanted.floppy.at("AUTOEXEC.BAT"));
  EXPECT_EQ(mended.floppy.at("CONFIG.SYS"), wanted.floppy.at("CONFIG.SYS"));
  EXPECT_EQ(machine.image().Problems(), "");
}

TEST_F(DosImage, ARecordThatNamesAHostRunStopsTheDosRunAndStaysWithItsFiles) {
  // An owner's mark comes from a host program, whose processes DOS cannot
  // see: the run must neither finish that replacement nor start its own.
  builder::RecordSlot slot = SlotNaming("STARTWR1.NEW", "STARTWR1.OLD", "STARTWR2.NEW", "STARTWR2.OLD");
  slot.owner = "linux\nsome-host\n4242\n";
  for (builder::Phase phase : {builder::Phase::kWriting, builder::Phase::kDone}) {
    SCOPED_TRACE(phase == builder::Phase::kDone ? "done" : "writing");
    slot.phase = phase;
    ImageMachine machine;
    machine.Put("AUTOEXEC.BAT", "start-up file\r\n");
    machine.Put("CONFIG.SYS", "system file\r\n");
    machine.Put(phase == builder::Phase::kDone ? "STARTWR1.OLD" : "STARTWR1.NEW", "other\r\n");
    machine.Put("STARTWR.REC", RecordSaying(slot));
    const Floppy before = machine.image().Files();
    Outcome dos = machine.RunDos(kAnswers);
    EXPECT_EQ(dos.status, 255);
    EXPECT_EQ(dos.out, expected::kQuestions + expected::kWritingStartup +
                           expected::OpenError("a:\\autoexec.bat"));
    EXPECT_EQ(dos.floppy, before);
    EXPECT_EQ(machine.image().Problems(), "");
  }
}

}  // namespace

TEST_F(DosImage, TheRunnerTakesAnImageOnlyForDriveAAndOnlyOfAFloppysSize) {
  ScopedTempDir dir;
  FloppyImage image(dir.path() / "floppy.img");
  const std::string odd = dir.Write("odd.img", std::string(1000, 'x')).string();
  const std::string folder = dir.Folder("c").string();
  const std::string floppy = dir.Folder("a").string();
  struct Case {
    std::vector<std::string> drives;
    const char* complaint;
  } cases[] = {
      {{"c=" + image.path().string(), "a=" + folder}, "drive C: '"},
      {{"c=" + folder, "a=" + floppy, "d=" + image.path().string()}, "drive D: '"},
      {{"c=" + folder, "a=" + odd}, "(1000 bytes) is not a floppy image"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"--data", folder};
    for (const std::string& drive : c.drives) {
      arguments.insert(arguments.end(), {"--drive", drive});
    }
    SCOPED_TRACE(testing::PrintToString(arguments));
    ProcessResult result = RunProgram(arguments, kAnswers);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.complaint), std::string::npos) << result.err;
  }
  EXPECT_EQ(image.Files(), Floppy{});
}
