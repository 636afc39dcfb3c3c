// Disk images as drives: drive C a hard disk image, drive A a floppy image
// (or any other layout), read back with mtools and checked with fsck.fat.
// A run on images must give what the same run on folders of the same files
// gives; names are matched and kept as DOS keeps them; the floppy is told
// when it holds no system to boot. The DOS build's own run on a floppy
// image is checked against the host build's at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "expected_console.h"
#include "image_machine.h"

namespace {

namespace fs = std::filesystem;
using expected::kQuestions;
using expected::kWritingBoth;

const fs::path kSource = STARTWRIGHT_SOURCE_DIR;

std::vector<ShownEntry> Sorted(std::vector<ShownEntry> entries) {
  std::sort(entries.begin(), entries.end(), [](const ShownEntry& a, const ShownEntry& b) {
    return a.short_name < b.short_name;
  });
  return entries;
}

TEST_F(ImageTest, EveryLayoutServesAsDriveCOrAAsFoldersDo) {
  struct Case {
    ImageLayout c;
    ImageLayout a;
  };
  std::vector<Case> cases;
  for (const ImageLayout& floppy : FloppyLayouts()) cases.push_back({MachineDisk(), floppy});
  for (const ImageLayout& disk : HardDiskLayouts()) cases.push_back({disk, ImageLayout::Floppy(1440)});
  for (const ImageLayout& disk : {ImageLayout::HardDisk(64, 0x0c, 2048, 32),
                                  ImageLayout::HardDisk(40, 0x06, 2048, 16).AsFixedVhd(),
                                  ImageLayout::Superfloppy(32)}) {
    cases.push_back({MachineDisk(), disk});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE("drive C " + c.c.name + ", drive A " + c.a.name);
    if (!WhyCannotMake(c.c).empty() || !WhyCannotMake(c.a).empty()) continue;
    ImageMachine machine(c.a, c.c);
    machine.PutSystemFile();
    machine.Put("GAMES.TXT", "mine\r\n");
    // New boot files, then the same floppy's replaced with other answers.
    for (const char* input : {"n\nn\n2\n", "y\ny\n9\n"}) {
      SCOPED_TRACE(input);
      Outcome images = ExpectSameAsOnFolders(machine, input);
      EXPECT_EQ(images.err, "");
      EXPECT_EQ(images.status, 0);
      if (images.status != 0) break;
      EXPECT_EQ(images.out, kQuestions + kWritingBoth);
    }
  }
}

// Makes `file` a disk with two primary partitions of 15 MB, the first of
// `first_type` (a FAT16 volume unless it is 0x83), the second FAT16, each
// active or not; gives the two volumes.
std::pair<DiskImage, DiskImage> TwoPartitionDisk(const fs::path& file, int first_type,
                                                 bool first_active, bool second_active) {
  DiskImage second(file, ImageLayout::HardDisk(32, 0x06, 32768, 16));
  std::ostringstream table;
  table << "label: dos\nstart=2048, size=30720, type=" << std::hex << first_type
        << (first_active ? ", bootable" : "") << "\nstart=32768, type=6"
        << (second_active ? ", bootable" : "") << "\n";
  ProcessResult partitioned = RunProcess(FindTool("sfdisk"), {"-q", file.string()}, table.str());
  EXPECT_EQ(partitioned.status, 0) << partitioned.err;
  ImageLayout first_layout = ImageLayout::HardDisk(32, first_type, 2048, 16);
  if (first_type != 0x83) {
    ProcessResult formatted = RunProcess(
        FindTool("mkfs.fat"), {"--offset", "2048", "-h", "2048", "-F", "16", file.string(), "15360"}, "");
    EXPECT_EQ(formatted.status, 0) << formatted.err;
  }
  return {DiskImage(file, first_layout, DiskImage::Make::kExisting), std::move(second)};
}

void PutExample(const DiskImage& volume, const std::string& example) {
  for (const auto& entry : fs::directory_iterator(kSource / "examples" / example)) {
    volume.Put(entry.path().filename().string(), ReadWholeFile(entry.path()));
  }
}

TEST_F(ImageTest, DriveCIsTheActiveFatPartitionElseTheFirstFatOne) {
  struct Case {
    const char* what;
    int first_type;
    bool first_active, second_active;
    bool second_is_drive_c;
  } cases[] = {
      {"the second one active", 0x06, false, true, true},
      {"none active, the first not FAT", 0x83, false, false, true},
      {"none active, both FAT", 0x06, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageMachine machine;  // its own drive C holds plain-dos: the drive C wanted
    machine.PutSystemFile();
    ScopedTempDir dir;
    auto [first, second] =
        TwoPartitionDisk(dir.path() / "two.img", c.first_type, c.first_active, c.second_active);
    PutExample(c.second_is_drive_c ? second : first, "plain-dos");
    if (c.first_type != 0x83) PutExample(c.second_is_drive_c ? first : second, "menu-dos");
    Outcome wanted = machine.RunOnFolders(kAnswers);
    ASSERT_EQ(wanted.status, 0);
    std::vector<std::string> arguments = machine.ImageArguments();
    arguments[1] = "c=" + (dir.path() / "two.img").string();
    ProcessResult result = RunProgram(arguments, kAnswers);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, wanted.out);
    EXPECT_EQ(machine.floppy().Files(), wanted.floppy);
  }
}

TEST_F(ImageTest, NamesAreMatchedAsDosMatchesThemAndKeptAsTheyStood) {
  // mtools gives "autoexec.bat" a lower-case short name (by the entry's
  // case byte) and "Config.Sys" a long name beside CONFIG.SYS; DOS sees
  // AUTOEXEC.BAT and CONFIG.SYS in both, and so must the program, on drive
  // C as on drive A.
  ImageMachine machine;
  machine.PutSystemFile();
  machine.Put("autoexec.bat", "old start-up file\r\n");
  machine.Put("Config.Sys", "old system file\r\n", "+h");
  machine.Put("My Games List.txt", "mine\r\n");
  DiskImage lower(machine.Path("lower.img"), MachineDisk());
  lower.Put("autoexec.bat", ReadWholeFile(machine.Path("c/AUTOEXEC.BAT")));
  lower.Put("Config.Sys", ReadWholeFile(machine.Path("c/CONFIG.SYS")));
  const std::vector<ShownEntry> shown = Sorted(machine.floppy().Shown());
  ASSERT_EQ(shown, (std::vector<ShownEntry>{{"CONFIG.SYS", "Config.Sys"}, {"IO.SYS", ""},
                                            {"MYGAME~1.TXT", "My Games List.txt"},
                                            {"autoexec.bat", ""}}));
  Outcome wanted = machine.RunOnFolders(kAnswers);
  ASSERT_EQ(wanted.status, 0);
  std::vector<std::string> arguments = machine.ImageArguments();
  arguments[1] = "c=" + lower.path().string();
  ProcessResult result = RunProgram(arguments, kAnswers);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, wanted.out);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(machine.floppy().Files(), wanted.floppy);
  // The replaced entries keep their short names, case and long names.
  EXPECT_EQ(Sorted(machine.floppy().Shown()), shown);
  EXPECT_EQ(machine.floppy().Attributes("Config.Sys"), "AH");
  EXPECT_EQ(machine.floppy().Problems(), "");
}

TEST_F(ImageTest, NewBootFilesTakeUpperCaseNamesArchiveAndTheOldFilesHiddenAndSystem) {
  struct Case {
    const char* startup;  // the old file's attributes; nullptr for no old file
    const char* system;
  } cases[] = {
      {nullptr, nullptr}, {"", "+h"}, {"+h +s", "-a"}, {"+h +s -a", "+s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startup ? std::string(c.startup) + " / " + c.system : "no old files");
    ImageMachine machine;
    machine.PutSystemFile();
    if (c.startup) {
      machine.Put("AUTOEXEC.BAT", "old start-up file\r\n", c.startup);
      machine.Put("CONFIG.SYS", "old system file\r\n", c.system);
    }
    const std::string startup = c.startup ? machine.floppy().Attributes("AUTOEXEC.BAT") : "";
    const std::string system = c.startup ? machine.floppy().Attributes("CONFIG.SYS") : "";
    EXPECT_EQ(ExpectSameAsOnFolders(machine, kAnswers).status, 0);
    EXPECT_EQ(machine.floppy().Attributes("AUTOEXEC.BAT"), KeptAttributes(startup));
    EXPECT_EQ(machine.floppy().Attributes("CONFIG.SYS"), KeptAttributes(system));
    EXPECT_EQ(Sorted(machine.floppy().Shown()),
              (std::vector<ShownEntry>{{"AUTOEXEC.BAT", ""}, {"CONFIG.SYS", ""}, {"IO.SYS", ""}}));
  }
}

TEST_F(ImageTest, AReadOnlyBootFileIsRefusedAndEveryFileIsLeftAsItWas) {
  for (const char* read_only : {"AUTOEXEC.BAT", "CONFIG.SYS"}) {
    SCOPED_TRACE(read_only);
    ImageMachine machine;
    machine.PutOldFloppy();
    machine.Put(read_only, "read-only\r\n", "+r");
    const Kept before(machine.floppy());
    Outcome images = ExpectSameAsOnFolders(machine, kAnswers);
    EXPECT_EQ(images.status, 255);
    ExpectKept(machine.floppy(), before);
  }
}

TEST_F(ImageTest, AFloppyWithoutASystemInItsRootIsToldSoAndStillWritten) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> files;  // name, attributes
    const char* folder = nullptr;                           // files go in this folder
    bool warned;
  } cases[] = {
      {"no files", {}, nullptr, true},
      {"only a file of the user's", {{"GAMES.TXT", ""}}, nullptr, true},
      {"MS-DOS's system files in a folder", {{"IO.SYS", "+s +h"}, {"MSDOS.SYS", "+s +h"}}, "DOS", true},
      {"MS-DOS", {{"IO.SYS", "+s +h +r"}, {"MSDOS.SYS", "+s +h +r"}}, nullptr, false},
      {"IO.SYS in lower case", {{"io.sys", "+s +h"}}, nullptr, false},
      {"MSDOS.SYS alone", {{"MSDOS.SYS", "+s +h"}}, nullptr, false},
      {"PC DOS", {{"IBMBIO.COM", "+s +h"}, {"IBMDOS.COM", "+s +h"}}, nullptr, false},
      {"IBMDOS.COM alone", {{"IBMDOS.COM", "+s +h"}}, nullptr, false},
      {"FreeDOS", {{"KERNEL.SYS", ""}}, nullptr, false},
      {"DR-DOS", {{"DRBIOS.SYS", "+s +h"}}, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageMachine machine;
    std::string prefix;
    if (c.folder) {
      machine.floppy().MakeFolder(c.folder);
      prefix = std::string(c.folder) + "/";
    }
    for (const auto& [name, attributes] : c.files) machine.floppy().Put(prefix + name, "x", attributes);
    const Floppy before = machine.floppy().Files();
    Outcome images = machine.RunOnImages(kAnswers);
    EXPECT_EQ(images.status, 0);
    EXPECT_EQ(images.out, kQuestions + kWritingBoth);
    if (c.warned) {
      EXPECT_NE(images.err.find("will not boot"), std::string::npos) << images.err;
      EXPECT_EQ(std::count(images.err.begin(), images.err.end(), '\n'), 1) << images.err;
      EXPECT_TRUE(images.err.starts_with("startwright: ") && images.err.ends_with("\n")) << images.err;
    } else {
      EXPECT_EQ(images.err, "");
    }
    EXPECT_NE(images.floppy["AUTOEXEC.BAT"], "<none>");
    ExpectCleanWithBootFiles(machine.floppy(), before);
  }
}

// The DOS build under DOSBox, whose own FAT code writes the floppy image,
// against the host build's image drive on a copy of the same floppy.
TEST(ImageDrive, TheDosProgramWritesAFloppyImageAsTheHostBuildDoes) {
  if (TestedPlatform() != Platform::kDos) GTEST_SKIP() << "runs only against the DOS build";
  struct Case {
    const char* what;
    const char* example;
    const char* input;
    std::vector<std::pair<const char*, const char*>> files;  // name, attributes
  } cases[] = {
      {"an empty floppy", "plain-dos", "n\nn\n2\n", {}},
      {"old boot files, hidden and system", "plain-dos", "y\ny\n3\n",
       {{"AUTOEXEC.BAT", "+h"}, {"CONFIG.SYS", "+s"}, {"GAMES.TXT", ""}}},
      {"the menu machine, names in lower case", "menu-dos", "n\ny\n9\n",
       {{"autoexec.bat", ""}, {"config.sys", "-a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    fs::copy(kSource / "examples" / c.example, dir.Folder("c"));
    fs::copy(kSource / "data", dir.Folder("data"));
    DiskImage host(dir.path() / "host.img", ImageLayout::Floppy(1440));
    host.Put("IO.SYS", "system\r\n", "+s +h");
    for (const auto& [name, attributes] : c.files) host.Put(name, std::string("old ") + name + "\r\n", attributes);
    fs::copy_file(host.path(), dir.path() / "dos.img");
    DiskImage dos(dir.path() / "dos.img", host.layout(), DiskImage::Make::kExisting);
    auto arguments = [&](const DiskImage& floppy) {
      return std::vector<std::string>{"--drive", "c=" + (dir.path() / "c").string(), "--drive",
                                      "a=" + floppy.path().string(), "--data",
                                      (dir.path() / "data").string()};
    };
    ProcessResult by_host = RunProcess(STARTWRIGHT_BINARY, arguments(host), c.input);
    ProcessResult by_dos = RunProgram(arguments(dos), c.input);
    EXPECT_EQ(by_host.status, 0) << by_host.err;
    EXPECT_EQ(by_dos.status, by_host.status);
    EXPECT_EQ(by_dos.out, by_host.out);
    EXPECT_EQ(by_host.err, "");
    EXPECT_EQ(dos.Files(), host.Files());
    for (const char* name : {"AUTOEXEC.BAT", "CONFIG.SYS"}) {
      EXPECT_EQ(dos.Attributes(name), host.Attributes(name)) << name;
    }
    EXPECT_EQ(host.Problems(), "");
    EXPECT_EQ(dos.Problems(), "");
  }
}

}  // namespace
