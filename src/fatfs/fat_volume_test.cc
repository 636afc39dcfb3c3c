#include "fatfs/fat_volume.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fat_run_steps.h"
#include "fat_volume_builder.h"
#include "fatfs/memory_block_file.h"

namespace fatfs {

// Test names that say the type, for the parameterised tests.
static void PrintTo(FatType type, std::ostream* out) {
  *out << (type == FatType::kFat12 ? "FAT12" : type == FatType::kFat16 ? "FAT16" : "FAT32");
}

static void PrintTo(FatError error, std::ostream* out) {
  static const char* const kNames[] = {"kNone",      "kIo",       "kDamaged", "kNoRoom",
                                       "kRootFull",  "kNameTaken", "kNotFound", "kNotAFile",
                                       "kBadName",   "kReadOnly", "kTooLarge", "kLostClusters",
                                       "kNotTwins"};
  *out << kNames[static_cast<int>(error)];
}

namespace {

// "F0", "F1", ...: built by appending, which GCC 12 does not take for an
// overlapping copy as it takes "F" + std::to_string(i).
std::string NumberedName(std::size_t i) {
  std::string name = "F";
  name += std::to_string(i);
  return name;
}

using fat_volume_builder::AddFile;
using fat_volume_builder::BlankOf;
using fat_volume_builder::Chain;
using fat_volume_builder::FatCopiesEqual;
using fat_volume_builder::FatEntry;
using fat_volume_builder::FirstClusterOf;
using fat_volume_builder::FreeClusters;
using fat_volume_builder::FsInfoFree;
using fat_volume_builder::Image;
using fat_volume_builder::NewFile;
using fat_volume_builder::PointEntry;
using fat_volume_builder::RootSlotOffsets;
using fat_volume_builder::SetFatEntry;
using fat_volume_builder::Short;
using fat_volume_builder::SlotBytes;

constexpr DosTimestamp kStamp{0x5A21, 0x6000};

const char* TypeName(FatType type) {
  return type == FatType::kFat12 ? "FAT12" : type == FatType::kFat16 ? "FAT16" : "FAT32";
}

// A FatVolume over a copy of an image's bytes, as a run opens one.
class Mounted {
 public:
  explicit Mounted(const Image& image) : layout_(image.layout), file_(image.bytes), volume_(file_, layout_) {}
  MemoryBlockFile& file() { return file_; }
  FatVolume& volume() { return volume_; }
  Image image() const { return Image{file_.bytes(), layout_, true}; }

 private:
  VolumeLayout layout_;
  MemoryBlockFile file_;
  FatVolume volume_;
};

// A text of `size` bytes that differs from cluster to cluster, so that a
// cluster read from the wrong place shows.
std::string Pattern(std::size_t size, char seed = 'a') {
  std::string text(size, ' ');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(seed + (i * 7 + i / 97) % 26);
  return text;
}

// Reads the file at `name` to its end; the error of the first step that
// failed, kNotFound where nothing stands there.
FatError ReadWhole(FatVolume& volume, const std::string& name, std::string& content) {
  content.clear();
  FoundEntry found;
  if (FatError error = volume.Find(name, found); error != FatError::kNone) return error;
  if (!found.exists) return FatError::kNotFound;
  FatVolume::FileId id = 0;
  if (FatError error = volume.OpenForReading(found, id); error != FatError::kNone) return error;
  char buffer[700];
  for (;;) {
    std::size_t count = 0;
    if (FatError error = volume.Read(id, buffer, sizeof buffer, count); error != FatError::kNone) {
      volume.Close(id);
      return error;
    }
    if (count == 0) break;
    content.append(buffer, count);
  }
  return volume.Close(id);
}

std::string ReadBack(const Image& image, const std::string& name) {
  Mounted fresh(image);
  std::string content;
  EXPECT_EQ(ReadWhole(fresh.volume(), name, content), FatError::kNone) << name;
  return content;
}

// Writes `content` in pieces of `piece` bytes, as a run copies a file.
FatError WriteInPieces(FatVolume& volume, FatVolume::FileId id, const std::string& content,
                       std::size_t piece = 700) {
  for (std::size_t at = 0; at < content.size(); at += piece) {
    const std::size_t size = std::min(piece, content.size() - at);
    std::size_t count = 0;
    if (FatError error = volume.Write(id, content.data() + at, size, count); error != FatError::kNone) {
      return error;
    }
    if (count != size) return FatError::kIo;
  }
  return FatError::kNone;
}

// Creates `name`, writes `content`, commits and closes it.
FatError PutFile(FatVolume& volume, const std::string& name, const std::string& content,
                 std::size_t reserved_parts = 0) {
  FatVolume::FileId id = 0;
  if (FatError error = volume.Create(name, attribute::kArchive, reserved_parts, kStamp, id);
      error != FatError::kNone) {
    return error;
  }
  if (FatError error = WriteInPieces(volume, id, content); error != FatError::kNone) return error;
  if (FatError error = volume.Commit(id); error != FatError::kNone) return error;
  return volume.Close(id);
}

std::size_t SlotOf(FatVolume& volume, const std::string& name) {
  FoundEntry found;
  EXPECT_EQ(volume.Find(name, found), FatError::kNone);
  EXPECT_TRUE(found.exists) << name;
  return found.slot;
}

std::uint32_t ClustersFor(const Image& image, std::size_t bytes) {
  return static_cast<std::uint32_t>((bytes + image.layout.cluster_bytes() - 1) / image.layout.cluster_bytes());
}

class FatVolumeTypesTest : public ::testing::TestWithParam<FatType> {
 protected:
  void SetUp() override {
    blank_ = BlankOf(GetParam());
    ASSERT_TRUE(blank_.ok);
    ASSERT_EQ(blank_.layout.type, GetParam());
  }
  Image blank_;
};

INSTANTIATE_TEST_SUITE_P(EveryType, FatVolumeTypesTest,
                         ::testing::Values(FatType::kFat12, FatType::kFat16, FatType::kFat32),
                         [](const auto& info) { return std::string(TypeName(info.param)); });

// ---- Round trips

TEST_P(FatVolumeTypesTest, AFileWrittenAcrossClustersAndOverwrittenReadsBackOnAFreshVolume) {
  const std::uint32_t cluster_bytes = blank_.layout.cluster_bytes();
  std::string expected = Pattern(cluster_bytes * 3 + cluster_bytes / 2);
  const std::string patch = "OVERWRITTEN ACROSS A CLUSTER END";
  const std::uint32_t patch_at = cluster_bytes * 2 - 10;
  expected.replace(patch_at, patch.size(), patch);

  Mounted mounted(blank_);
  FatVolume& volume = mounted.volume();
  FatVolume::FileId id = 0;
  ASSERT_EQ(volume.Create("Startwr.rec", attribute::kArchive, 0, kStamp, id), FatError::kNone);
  ASSERT_EQ(WriteInPieces(volume, id, Pattern(expected.size())), FatError::kNone);
  ASSERT_EQ(volume.Commit(id), FatError::kNone);
  ASSERT_EQ(volume.Seek(id, patch_at), FatError::kNone);
  ASSERT_EQ(WriteInPieces(volume, id, patch), FatError::kNone);
  ASSERT_EQ(volume.Commit(id), FatError::kNone);
  ASSERT_EQ(volume.Close(id), FatError::kNone);
  EXPECT_EQ(mounted.file().uncommitted_writes(), 0u);

  const Image after = mounted.image();
  EXPECT_EQ(ReadBack(after, "STARTWR.REC"), expected);
  EXPECT_TRUE(FatCopiesEqual(after));
  const std::uint32_t used = ClustersFor(after, expected.size());
  EXPECT_EQ(FreeClusters(after), FreeClusters(blank_) - used);
  if (GetParam() == FatType::kFat32) {
    EXPECT_EQ(FsInfoFree(after), FsInfoFree(blank_) - used);
  }

  // The entry, as another system reads it: an upper-case name, the size,
  // and a chain of exactly the clusters the size needs, ended.
  Mounted fresh(after);
  FoundEntry found;
  ASSERT_EQ(fresh.volume().Find("STARTWR.REC", found), FatError::kNone);
  ASSERT_TRUE(found.exists);
  EXPECT_EQ(std::string(found.entry.name.begin(), found.entry.name.end()), "STARTWR REC");
  EXPECT_EQ(found.entry.size, expected.size());
  EXPECT_EQ(found.entry.attributes, attribute::kArchive);
  const std::vector<std::uint32_t> chain = Chain(after, found.entry.cluster);
  EXPECT_EQ(chain.size(), used);
  EXPECT_GE(FatEntry(after, 0, chain.back()), fat_volume_builder::EndMark(GetParam()) - 7);
}

TEST_P(FatVolumeTypesTest, ReadsTheFilesAnotherSystemWrote) {
  Image image = blank_;
  const std::uint32_t cluster_bytes = image.layout.cluster_bytes();
  const std::vector<NewFile> files = {
      {"AUTOEXEC.BAT", Pattern(cluster_bytes * 2 + 1, 'A'), 0x20, 0, "Autoexec.bat"},
      {"EMPTY.TXT", "", 0x20, 0, ""},
      {"CONFIG.SYS", Pattern(cluster_bytes, 'c'), 0x20, 0x18, ""},
      {"ONEBYTE", "x", 0x21, 0, ""},
  };
  for (const NewFile& file : files) ASSERT_GE(AddFile(image, file), 0);
  Mounted mounted(image);
  for (const NewFile& file : files) {
    std::string content;
    EXPECT_EQ(ReadWhole(mounted.volume(), file.name, content), FatError::kNone) << file.name;
    EXPECT_EQ(content, file.content) << file.name;
  }
  EXPECT_EQ(mounted.file().writes(), 0u);
}

TEST_P(FatVolumeTypesTest, FilesWrittenOneAfterAnotherKeepTheirOwnClusters) {
  Mounted mounted(blank_);
  const std::uint32_t cluster_bytes = blank_.layout.cluster_bytes();
  const std::vector<std::pair<std::string, std::string>> files = {
      {"ONE.TMP", Pattern(cluster_bytes + 3, 'a')},
      {"TWO.TMP", Pattern(cluster_bytes * 2, 'k')},
      {"THREE.TMP", Pattern(5, 'p')},
  };
  for (const auto& [name, content] : files) ASSERT_EQ(PutFile(mounted.volume(), name, content), FatError::kNone);
  const Image after = mounted.image();
  for (const auto& [name, content] : files) EXPECT_EQ(ReadBack(after, name), content) << name;
  EXPECT_EQ(FreeClusters(after), FreeClusters(blank_) - 2 - 2 - 1);
  EXPECT_TRUE(FatCopiesEqual(after));
}

// ---- Names

TEST_P(FatVolumeTypesTest, FindsANameInEitherCaseAndOnlyThatName) {
  Image image = blank_;
  ASSERT_GE(AddFile(image, {"AUTOEXEC.BAT", "rem", 0x20, 0, ""}), 0);
  ASSERT_GE(AddFile(image, {"KERNEL", "k", 0x20, 0, ""}), 0);
  Mounted mounted(image);
  struct Case {
    const char* name;
    bool exists;
  };
  for (const Case& c : {Case{"AUTOEXEC.BAT", true}, Case{"autoexec.bat", true}, Case{"AutoExec.Bat", true},
                        Case{"kernel", true}, Case{"KERNEL.", true}, Case{"AUTOEXEC.BA", false},
                        Case{"AUTOEXE.BAT", false}, Case{"AUTOEXEC", false}, Case{"KERNEL.SYS", false}}) {
    FoundEntry found;
    EXPECT_EQ(mounted.volume().Find(c.name, found), FatError::kNone) << c.name;
    EXPECT_EQ(found.exists, c.exists) << c.name;
  }
}

TEST_P(FatVolumeTypesTest, RefusesWhatDosCouldNotNameAndWritesNothing) {
  Image image = blank_;
  ASSERT_GE(AddFile(image, {"OLD.TXT", "old", 0x20, 0, ""}), 0);
  Mounted mounted(image);
  FatVolume& volume = mounted.volume();
  const std::size_t old_slot = SlotOf(volume, "OLD.TXT");
  for (const char* name : {"", ".", "..", "NINECHARS.TXT", "A.LONG", "A B.TXT", "A+B", "STAR*",
                           "WHAT?.TXT", ".BAT", "A.B.C", "DIR\\FILE", "DIR/FILE", "A:B", "A\"B",
                           "A|B", "A<B", "A[B]", "TAB\t", "A;B", "A,B", "A=B"}) {
    FoundEntry found;
    FatVolume::FileId id = 0;
    EXPECT_EQ(volume.Find(name, found), FatError::kBadName) << name;
    EXPECT_EQ(volume.Create(name, attribute::kArchive, 0, kStamp, id), FatError::kBadName) << name;
    EXPECT_EQ(volume.Rename(old_slot, name), FatError::kBadName) << name;
  }
  EXPECT_EQ(mounted.file().writes(), 0u);
  EXPECT_EQ(mounted.file().bytes(), image.bytes);
}

TEST_P(FatVolumeTypesTest, ANameThatStandsAlreadyIsTaken) {
  Image image = blank_;
  ASSERT_GE(AddFile(image, {"AUTOEXEC.BAT", "rem", 0x20, 0, ""}), 0);
  ASSERT_GE(AddFile(image, {"CONFIG.SYS", "files=9", 0x20, 0, ""}), 0);
  Mounted mounted(image);
  FatVolume::FileId id = 0;
  EXPECT_EQ(mounted.volume().Create("autoexec.bat", attribute::kArchive, 0, kStamp, id), FatError::kNameTaken);
  EXPECT_EQ(mounted.volume().Rename(SlotOf(mounted.volume(), "CONFIG.SYS"), "Autoexec.Bat"),
            FatError::kNameTaken);
  EXPECT_EQ(mounted.file().bytes(), image.bytes);
}

// Every long-name part stands in a run that ends at the entry it names,
// numbered down to 1 and carrying that entry's checksum: no part is left
// without its entry.
void ExpectNoOrphanParts(const Image& image) {
  const std::vector<std::uint64_t> offsets = RootSlotOffsets(image);
  for (std::size_t slot = 0; slot < offsets.size(); ++slot) {
    const EntryBytes bytes = SlotBytes(image, offsets[slot]);
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead == 0) break;
    if (lead == 0xE5 || (bytes[11] & 0x3F) != 0x0F) continue;
    const std::size_t order = lead & 0x1F;
    ASSERT_LT(slot + order, offsets.size()) << "part at slot " << slot;
    const EntryBytes named = SlotBytes(image, offsets[slot + order]);
    ShortName name;
    std::copy(named.begin(), named.begin() + 11, name.begin());
    EXPECT_NE(static_cast<unsigned char>(named[0]), 0xE5) << "part at slot " << slot << " names a removed entry";
    EXPECT_NE(named[11] & 0x3F, 0x0F) << "part at slot " << slot;
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[13]), fat_volume_builder::Checksum(name)) << "part at slot " << slot;
  }
}

// What stands just before the entry at `name`'s slot: its long name's parts.
std::vector<EntryBytes> PartsBefore(const Image& image, std::size_t slot, std::size_t count) {
  const std::vector<std::uint64_t> offsets = RootSlotOffsets(image);
  std::vector<EntryBytes> parts;
  for (std::size_t part = slot - count; part < slot; ++part) parts.push_back(SlotBytes(image, offsets[part]));
  return parts;
}

struct LongNameCase {
  const char* long_name;
  std::size_t parts;
  std::uint8_t case_bits;
};

void PrintTo(const LongNameCase& name, std::ostream* out) { *out << '"' << name.long_name << '"'; }

class RenameLongNameTest : public ::testing::TestWithParam<std::tuple<FatType, LongNameCase>> {};

INSTANTIATE_TEST_SUITE_P(
    EveryType, RenameLongNameTest,
    ::testing::Combine(::testing::Values(FatType::kFat12, FatType::kFat16, FatType::kFat32),
                       ::testing::Values(LongNameCase{"AutoExec.bat", 1, 0x10},
                                         LongNameCase{"Autoexec file of this machine.bat", 3, 0x00},
                                         LongNameCase{"", 0, 0x18})),
    [](const auto& info) {
      return std::string(TypeName(std::get<0>(info.param))) + "_" +
             std::to_string(std::get<1>(info.param).parts) + "Parts";
    });

// A boot file replaced as a run replaces it: the new file, made with room
// for the long name, takes the name back, and with it the long name and
// the case; the old one goes with its long name.
TEST_P(RenameLongNameTest, TheNameThatComesBackBringsItsLongNameAndCase) {
  const auto [type, name_case] = GetParam();
  Image image = BlankOf(type);
  ASSERT_GE(AddFile(image, {"CONFIG.SYS", "files=20", 0x20, 0, "Config.sys"}), 0);
  ASSERT_GE(AddFile(image, {"AUTOEXEC.BAT", "old autoexec", 0x22, name_case.case_bits, name_case.long_name}),
            0);
  const std::uint32_t free_before = FreeClusters(image);
  Mounted mounted(image);
  FatVolume& volume = mounted.volume();
  FoundEntry old_file;
  ASSERT_EQ(volume.Find("AUTOEXEC.BAT", old_file), FatError::kNone);
  ASSERT_EQ(old_file.long_name_parts, name_case.parts);
  ASSERT_EQ(PutFile(volume, "STARTWR1.NEW", "new autoexec", old_file.long_name_parts), FatError::kNone);
  const std::size_t new_slot = SlotOf(volume, "STARTWR1.NEW");
  ASSERT_GE(new_slot, name_case.parts);

  ASSERT_EQ(volume.Rename(old_file.slot, "STARTWR1.OLD"), FatError::kNone);
  {
    // Renamed aside, it keeps its case, and its long name where that lies
    // in its own sector: a cut then leaves them on the disk.
    const Image moved = mounted.image();
    ExpectNoOrphanParts(moved);
    Mounted fresh(moved);
    FoundEntry renamed;
    ASSERT_EQ(fresh.volume().Find("STARTWR1.OLD", renamed), FatError::kNone);
    const std::size_t per_sector = image.layout.bytes_per_sector / 32;
    const bool one_sector = (old_file.slot - name_case.parts) / per_sector == old_file.slot / per_sector;
    EXPECT_EQ(renamed.slot, old_file.slot);
    EXPECT_EQ(renamed.entry.case_bits, name_case.case_bits);
    EXPECT_EQ(renamed.long_name_parts, one_sector ? name_case.parts : 0u);
    EXPECT_EQ(renamed.entry.attributes, 0x22);
  }
  ASSERT_EQ(volume.Rename(new_slot, "AUTOEXEC.BAT"), FatError::kNone);
  const Image renamed = mounted.image();
  ExpectNoOrphanParts(renamed);
  Mounted fresh(renamed);
  FoundEntry back;
  ASSERT_EQ(fresh.volume().Find("AUTOEXEC.BAT", back), FatError::kNone);
  EXPECT_EQ(back.slot, new_slot);
  EXPECT_EQ(back.entry.case_bits, name_case.case_bits);
  EXPECT_EQ(back.long_name_parts, name_case.parts);
  if (name_case.parts > 0) {
    EXPECT_EQ(PartsBefore(renamed, new_slot, name_case.parts),
              fat_volume_builder::LongNameParts(name_case.long_name, Short("AUTOEXEC.BAT")));
  }
  EXPECT_EQ(ReadBack(renamed, "AUTOEXEC.BAT"), "new autoexec");

  ASSERT_EQ(volume.Remove(SlotOf(volume, "STARTWR1.OLD")), FatError::kNone);
  ASSERT_EQ(volume.CommitAll(), FatError::kNone);
  const Image removed = mounted.image();
  ExpectNoOrphanParts(removed);
  EXPECT_EQ(FreeClusters(removed), free_before);  // the old file's cluster for the new one's
  EXPECT_TRUE(FatCopiesEqual(removed));
  EXPECT_EQ(ReadBack(removed, "CONFIG.SYS"), "files=20");
  Mounted last(removed);
  FoundEntry gone;
  ASSERT_EQ(last.volume().Find("STARTWR1.OLD", gone), FatError::kNone);
  EXPECT_FALSE(gone.exists);
  EXPECT_EQ(mounted.file().uncommitted_writes(), 0u);
}

// A run makes both temporary files before it renames either: the room
// kept before the first for its long name is not the next one's.
TEST_P(FatVolumeTypesTest, TheRoomKeptForALongNameIsNotTakenByTheNextNewFile) {
  Image image = blank_;
  ASSERT_GE(AddFile(image, {"AUTOEXEC.BAT", "old autoexec", 0x20, 0, "Autoexec.bat"}), 0);
  ASSERT_GE(AddFile(image, {"CONFIG.SYS", "old config", 0x20, 0x18, ""}), 0);
  Mounted mounted(image);
  FatVolume& volume = mounted.volume();
  FoundEntry autoexec;
  ASSERT_EQ(volume.Find("AUTOEXEC.BAT", autoexec), FatError::kNone);
  ASSERT_EQ(autoexec.long_name_parts, 1u);
  ASSERT_EQ(PutFile(volume, "STARTWR1.NEW", "new autoexec", autoexec.long_name_parts), FatError::kNone);
  ASSERT_EQ(PutFile(volume, "STARTWR2.NEW", "new config", 0), FatError::kNone);
  ASSERT_EQ(volume.Rename(autoexec.slot, "STARTWR1.OLD"), FatError::kNone);
  ASSERT_EQ(volume.Rename(SlotOf(volume, "STARTWR1.NEW"), "AUTOEXEC.BAT"), FatError::kNone);
  ASSERT_EQ(volume.Rename(SlotOf(volume, "CONFIG.SYS"), "STARTWR2.OLD"), FatError::kNone);
  ASSERT_EQ(volume.Rename(SlotOf(volume, "STARTWR2.NEW"), "CONFIG.SYS"), FatError::kNone);
  const Image after = mounted.image();
  ExpectNoOrphanParts(after);
  Mounted fresh(after);
  FoundEntry back;
  ASSERT_EQ(fresh.volume().Find("AUTOEXEC.BAT", back), FatError::kNone);
  EXPECT_EQ(back.long_name_parts, 1u);
  FoundEntry config;
  ASSERT_EQ(fresh.volume().Find("CONFIG.SYS", config), FatError::kNone);
  EXPECT_EQ(config.entry.case_bits, 0x18);
  EXPECT_EQ(ReadBack(after, "CONFIG.SYS"), "new config");
}

TEST_P(FatVolumeTypesTest, RemoveTakesTheLongNameAndFreesTheClusters) {
  Image image = blank_;
  const std::uint32_t free_before = FreeClusters(image);
  const std::size_t size = image.layout.cluster_bytes() * 2 + 5;
  ASSERT_GE(AddFile(image, {"LONGNAME.TXT", Pattern(size), 0x20, 0, "A long name of two parts.txt"}), 0);
  ASSERT_GE(AddFile(image, {"KEEP.TXT", "keep", 0x20, 0, "Keep this one.txt"}), 0);
  Mounted mounted(image);
  ASSERT_EQ(mounted.volume().Remove(SlotOf(mounted.volume(), "LONGNAME.TXT")), FatError::kNone);
  ASSERT_EQ(mounted.volume().CommitAll(), FatError::kNone);
  const Image after = mounted.image();
  const std::vector<std::uint64_t> offsets = RootSlotOffsets(after);
  for (std::size_t slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(static_cast<unsigned char>(after.bytes[offsets[slot]]), 0xE5) << slot;
  }
  ExpectNoOrphanParts(after);
  EXPECT_EQ(FreeClusters(after), free_before - 1);
  if (GetParam() == FatType::kFat32) {
    EXPECT_EQ(FsInfoFree(after), FsInfoFree(image) + 3);
  }
  EXPECT_TRUE(FatCopiesEqual(after));
  Mounted fresh(after);
  FoundEntry keep;
  ASSERT_EQ(fresh.volume().Find("KEEP.TXT", keep), FatError::kNone);
  EXPECT_EQ(keep.long_name_parts, 2u);
}

// The long name a replaced file had needs room just before the new entry:
// a single hole earlier in the root is passed over, and where no run is
// long enough the file still goes in, without the room.
TEST_P(FatVolumeTypesTest, ANewFileKeepsRoomForTheLongNameOfTheFileItReplaces) {
  Image image = blank_;
  for (const char* name : {"A", "HOLE", "B", "HOLE2", "HOLE3", "C"}) ASSERT_GE(AddFile(image, {name, "", 0x20, 0, ""}), 0);
  Mounted setup(image);
  for (const char* name : {"HOLE", "HOLE2", "HOLE3"}) {
    ASSERT_EQ(setup.volume().Remove(SlotOf(setup.volume(), name)), FatError::kNone);
  }
  ASSERT_EQ(setup.volume().CommitAll(), FatError::kNone);
  const Image holed = setup.image();

  struct Case {
    std::size_t reserved;
    std::size_t slot;  // where the entry goes: slots 1, 3 and 4 are free, 6 on never used
  };
  // Slots 0 to 5: A, a hole, B, two holes, C.
  for (const Case& c : {Case{0, 1}, Case{1, 4}, Case{2, 8}, Case{3, 9}}) {
    SCOPED_TRACE(c.reserved);
    Mounted mounted(holed);
    FatVolume::FileId id = 0;
    ASSERT_EQ(mounted.volume().Create("STARTWR1.NEW", attribute::kArchive, c.reserved, kStamp, id),
              FatError::kNone);
    ASSERT_EQ(mounted.volume().Close(id), FatError::kNone);
    const std::size_t slot = SlotOf(mounted.volume(), "STARTWR1.NEW");
    ASSERT_EQ(slot, c.slot);
    // The kept slots are free but do not end the folder.
    const Image after = mounted.image();
    const std::vector<std::uint64_t> offsets = RootSlotOffsets(after);
    for (std::size_t kept = slot - c.reserved; kept < slot; ++kept) {
      EXPECT_EQ(static_cast<unsigned char>(after.bytes[offsets[kept]]), 0xE5) << kept;
    }
    for (std::size_t other : {std::size_t{0}, std::size_t{2}, std::size_t{5}}) {
      EXPECT_NE(static_cast<unsigned char>(after.bytes[offsets[other]]), 0xE5) << other;
    }
    Mounted fresh(after);
    FoundEntry found;
    ASSERT_EQ(fresh.volume().Find("STARTWR1.NEW", found), FatError::kNone);
    EXPECT_TRUE(found.exists);
  }
}

TEST_P(FatVolumeTypesTest, WhereNoRunHoldsTheLongNameTheFileGoesInAlone) {
  Image image = blank_;
  const std::size_t slots = RootSlotOffsets(image).size();
  for (std::size_t i = 0; i < slots; ++i) {
    ASSERT_GE(AddFile(image, {NumberedName(i), "", 0x20, 0, ""}), 0);
  }
  Mounted setup(image);
  ASSERT_EQ(setup.volume().Remove(SlotOf(setup.volume(), "F3")), FatError::kNone);
  ASSERT_EQ(setup.volume().CommitAll(), FatError::kNone);
  Mounted mounted(setup.image());
  FatVolume::FileId id = 0;
  ASSERT_EQ(mounted.volume().Create("STARTWR1.NEW", attribute::kArchive, 2, kStamp, id), FatError::kNone);
  ASSERT_EQ(mounted.volume().Close(id), FatError::kNone);
  EXPECT_EQ(SlotOf(mounted.volume(), "STARTWR1.NEW"), 3u);
  EXPECT_EQ(SlotOf(mounted.volume(), "F2"), 2u);
}

// ---- Failures leave the volume as it was

// Every cluster but `left` marked bad, as on a worn disk, so that the
// volume is nearly full without data to fill it; FAT32's free count says so.
void LeaveFree(Image& image, std::uint32_t left) {
  const std::uint32_t bad = fat_volume_builder::EndMark(image.layout.type) - 8;
  std::uint32_t free = FreeClusters(image);
  for (std::uint32_t cluster = image.layout.cluster_count + 1; free > left; --cluster) {
    if (FatEntry(image, 0, cluster) != 0) continue;
    SetFatEntry(image, cluster, bad);
    --free;
  }
  if (image.layout.type == FatType::kFat32) {
    fat_test_images::PutLe32(image.bytes, fat_volume_builder::FsInfoOffset(image) + 488, left);
  }
}

TEST_P(FatVolumeTypesTest, AFileThatFindsNoRoomIsRemovedWithoutLosingAFreeCluster) {
  Image image = blank_;
  ASSERT_GE(AddFile(image, {"AUTOEXEC.BAT", "rem", 0x20, 0, ""}), 0);
  LeaveFree(image, 3);
  const std::uint32_t cluster_bytes = image.layout.cluster_bytes();
  Mounted mounted(image);
  FatVolume& volume = mounted.volume();
  FatVolume::FileId id = 0;
  ASSERT_EQ(volume.Create("STARTWR1.NEW", attribute::kArchive, 0, kStamp, id), FatError::kNone);
  const std::string content = Pattern(cluster_bytes * 5);
  std::size_t count = 0;
  EXPECT_EQ(volume.Write(id, content.data(), content.size(), count), FatError::kNoRoom);
  EXPECT_EQ(count, cluster_bytes * 3);
  ASSERT_EQ(volume.Close(id), FatError::kNone);
  {
    const Image partial = mounted.image();
    EXPECT_EQ(ReadBack(partial, "STARTWR1.NEW"), content.substr(0, cluster_bytes * 3));
    EXPECT_EQ(FreeClusters(partial), 0u);
  }
  ASSERT_EQ(volume.Remove(SlotOf(volume, "STARTWR1.NEW")), FatError::kNone);
  ASSERT_EQ(volume.CommitAll(), FatError::kNone);
  const Image after = mounted.image();
  EXPECT_EQ(FreeClusters(after), 3u);
  if (GetParam() == FatType::kFat32) {
    EXPECT_EQ(FsInfoFree(after), 3u);
  }
  EXPECT_TRUE(FatCopiesEqual(after));
  EXPECT_EQ(ReadBack(after, "AUTOEXEC.BAT"), "rem");
}

// A fixed root folder that is full refuses a new file; FAT32's grows by a
// cleared cluster, after which every file is still there.
TEST_P(FatVolumeTypesTest, AFullRootRefusesANewFileAndWritesNothingOrGrows) {
  Image image = blank_;
  const std::size_t slots = RootSlotOffsets(image).size();
  for (std::size_t i = 0; i < slots; ++i) ASSERT_GE(AddFile(image, {NumberedName(i), "", 0x20, 0, ""}), 0);
  Mounted mounted(image);
  FatVolume::FileId id = 0;
  const FatError created = mounted.volume().Create("STARTWR.REC", attribute::kArchive, 0, kStamp, id);
  if (image.layout.type != FatType::kFat32) {
    EXPECT_EQ(created, FatError::kRootFull);
    EXPECT_EQ(mounted.file().writes(), 0u);
    EXPECT_EQ(mounted.file().bytes(), image.bytes);
    return;
  }
  ASSERT_EQ(created, FatError::kNone);
  ASSERT_EQ(mounted.volume().Close(id), FatError::kNone);
  ASSERT_EQ(mounted.volume().CommitAll(), FatError::kNone);
  FatVolume again(mounted.file(), image.layout);
  for (std::size_t i = 0; i < slots; ++i) {
    FoundEntry found;
    ASSERT_EQ(again.Find(NumberedName(i), found), FatError::kNone);
    EXPECT_TRUE(found.exists) << NumberedName(i);
  }
  FoundEntry record;
  ASSERT_EQ(again.Find("STARTWR.REC", record), FatError::kNone);
  EXPECT_TRUE(record.exists);
  EXPECT_EQ(again.CheckForWriting(), FatError::kNone);
}

// The steps of writing a small file and replacing another, each of which
// writes the image.
FatError ReplaceAutoexec(FatVolume& volume) {
  if (FatError error = PutFile(volume, "STARTWR1.NEW", Pattern(3000)); error != FatError::kNone) return error;
  FoundEntry old_file;
  if (FatError error = volume.Find("AUTOEXEC.BAT", old_file); error != FatError::kNone) return error;
  if (FatError error = volume.Rename(old_file.slot, "STARTWR1.OLD"); error != FatError::kNone) return error;
  FoundEntry fresh;
  if (FatError error = volume.Find("STARTWR1.NEW", fresh); error != FatError::kNone) return error;
  if (FatError error = volume.Rename(fresh.slot, "AUTOEXEC.BAT"); error != FatError::kNone) return error;
  if (FatError error = volume.Remove(old_file.slot); error != FatError::kNone) return error;
  return volume.CommitAll();
}

TEST_P(FatVolumeTypesTest, AWriteOfTheImageThatFailsIsAnInputOutputError) {
  Image image = blank_;
  ASSERT_GE(AddFile(image, {"AUTOEXEC.BAT", Pattern(2000), 0x20, 0x08, "Autoexec.bat"}), 0);
  std::uint64_t writes = 0;
  {
    Mounted clean(image);
    ASSERT_EQ(ReplaceAutoexec(clean.volume()), FatError::kNone);
    writes = clean.file().writes();
  }
  ASSERT_GT(writes, 5u);
  for (std::uint64_t n = 1; n <= writes; ++n) {
    SCOPED_TRACE(n);
    Mounted mounted(image);
    mounted.file().FailNthWrite(n);
    EXPECT_EQ(ReplaceAutoexec(mounted.volume()), FatError::kIo);
  }
}

TEST_P(FatVolumeTypesTest, ACommitThatFailsIsAnInputOutputError) {
  Mounted mounted(blank_);
  mounted.file().FailCommits(true);
  EXPECT_EQ(PutFile(mounted.volume(), "STARTWR.REC", "record"), FatError::kIo);
}

// A commit that failed made nothing durable: the next one still must,
// though nothing was written between them.
TEST_P(FatVolumeTypesTest, WhatAFailedCommitLeftIsCommittedByTheNext) {
  Mounted mounted(blank_);
  FatVolume& volume = mounted.volume();
  FatVolume::FileId id = 0;
  ASSERT_EQ(volume.Create("STARTWR.REC", attribute::kArchive, 0, kStamp, id), FatError::kNone);
  ASSERT_EQ(WriteInPieces(volume, id, "record"), FatError::kNone);
  ASSERT_EQ(volume.Commit(id), FatError::kNone);
  ASSERT_EQ(volume.Seek(id, 0), FatError::kNone);
  ASSERT_EQ(WriteInPieces(volume, id, "R"), FatError::kNone);
  mounted.file().FailCommits(true);
  EXPECT_EQ(volume.Commit(id), FatError::kIo);
  mounted.file().FailCommits(false);
  EXPECT_EQ(volume.Commit(id), FatError::kNone);
  EXPECT_EQ(mounted.file().uncommitted_writes(), 0u);
  EXPECT_EQ(volume.Close(id), FatError::kNone);
  EXPECT_EQ(ReadBack(mounted.image(), "STARTWR.REC"), "Record");
}

TEST_P(FatVolumeTypesTest, WhatAFailedCommitAllLeftIsCommittedByTheNext) {
  Image image = blank_;
  ASSERT_GE(AddFile(image, {"OLD.TXT", "old", 0x20, 0, ""}), 0);
  Mounted mounted(image);
  FatVolume& volume = mounted.volume();
  ASSERT_EQ(volume.Remove(SlotOf(volume, "OLD.TXT")), FatError::kNone);
  mounted.file().FailCommits(true);
  EXPECT_EQ(volume.CommitAll(), FatError::kIo);
  mounted.file().FailCommits(false);
  EXPECT_EQ(volume.CommitAll(), FatError::kNone);
  EXPECT_EQ(mounted.file().uncommitted_writes(), 0u);
}

// ---- A damaged volume is never made worse

// A volume holding DAMAGED.TXT (three clusters: d, d+1, d+2) and two
// healthy files, OTHER.TXT (three clusters: o, o+1, o+2) and BOOT.TXT.
struct DamageSetup {
  Image image;
  std::uint32_t d = 0;
  std::uint32_t o = 0;
  std::size_t damaged_slot = 0;
};

DamageSetup Healthy(FatType type) {
  DamageSetup setup{BlankOf(type)};
  Image& image = setup.image;
  const std::size_t three = image.layout.cluster_bytes() * 3;
  AddFile(image, {"OTHER.TXT", Pattern(three, 'o'), 0x20, 0, ""});
  setup.damaged_slot = static_cast<std::size_t>(AddFile(image, {"DAMAGED.TXT", Pattern(three, 'd'), 0x20, 0, ""}));
  AddFile(image, {"BOOT.TXT", "boot", 0x20, 0, ""});
  setup.o = FirstClusterOf(image, 0);
  setup.d = FirstClusterOf(image, setup.damaged_slot);
  return setup;
}

void SetDamagedEntry(DamageSetup& setup, std::uint32_t cluster, std::uint32_t size) {
  PointEntry(setup.image, setup.damaged_slot, cluster, size);
}

struct Damage {
  const char* what;
  std::function<void(DamageSetup&)> make;
  bool read_fails;  // whether reading DAMAGED.TXT fails
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.what; }

std::vector<Damage> Damages() {
  return {
      {"LoopInTheChain", [](DamageSetup& s) { SetFatEntry(s.image, s.d + 2, s.d + 1); }, true},
      {"ChainLoopsOnItself", [](DamageSetup& s) { SetFatEntry(s.image, s.d, s.d); }, true},
      {"ChainPastTheEndOfTheVolume",
       [](DamageSetup& s) { SetFatEntry(s.image, s.d + 1, s.image.layout.cluster_count + 2); }, true},
      {"ChainReachesAFreeCluster", [](DamageSetup& s) { SetFatEntry(s.image, s.d + 1, 0); }, true},
      {"ChainReachesABadCluster",
       [](DamageSetup& s) { SetFatEntry(s.image, s.d + 1, fat_volume_builder::EndMark(s.image.layout.type) - 8); },
       true},
      {"ChainEndsEarly", [](DamageSetup& s) { SetFatEntry(s.image, s.d + 1, fat_volume_builder::EndMark(s.image.layout.type)); },
       true},
      {"SizeLargerThanTheChain",
       [](DamageSetup& s) { SetDamagedEntry(s, s.d, s.image.layout.cluster_bytes() * 5); }, true},
      {"FirstClusterOutOfRange",
       [](DamageSetup& s) { SetDamagedEntry(s, s.image.layout.cluster_count + 2, 100); }, true},
      {"FirstClusterOne", [](DamageSetup& s) { SetDamagedEntry(s, 1, 100); }, true},
      {"SizeWithoutACluster", [](DamageSetup& s) { SetDamagedEntry(s, 0, 100); }, true},
      {"CrossLinkedIntoAnotherFile", [](DamageSetup& s) { SetFatEntry(s.image, s.d + 1, s.o + 1); }, true},
      {"SharingAnotherFilesClusters",
       [](DamageSetup& s) { SetDamagedEntry(s, s.o + 1, s.image.layout.cluster_bytes() * 2); }, true},
      // The two names of one file that a rename cut short leaves: each
      // reads whole, but which one a change would take is not known.
      {"TwinOfAnotherFile",
       [](DamageSetup& s) { SetDamagedEntry(s, s.o, s.image.layout.cluster_bytes() * 3); }, false},
      // Found first, the healthy OTHER.TXT under DAMAGED.TXT's name reads.
      {"TwoEntriesOfOneName",
       [](DamageSetup& s) {
         const fatfs::ShortName name = Short("DAMAGED.TXT");
         std::copy(name.begin(), name.end(), s.image.bytes.begin() + RootSlotOffsets(s.image)[0]);
       },
       false},
      // The first copy's first entry keeps the media byte but not the bits
      // above it, all set on every whole table: that copy is the damaged
      // one, and writing it over the others would lose the good copy.
      {"FirstTableEntryWithoutItsHighBits",
       [](DamageSetup& s) { s.image.bytes[s.image.layout.fat_offset(0) + 1] = 0x08; }, false},
      {"MediaByteOfTheTableWrong",
       [](DamageSetup& s) {
         for (std::uint32_t copy = 0; copy < s.image.layout.fat_count; ++copy) {
           s.image.bytes[s.image.layout.fat_offset(copy)] = static_cast<char>(s.image.layout.media ^ 0x01);
         }
       },
       false},
  };
}

class DamagedVolumeTest : public ::testing::TestWithParam<std::tuple<FatType, Damage>> {
 protected:
  void SetUp() override {
    setup_ = Healthy(std::get<0>(GetParam()));
    ASSERT_TRUE(setup_.image.ok);
    std::get<1>(GetParam()).make(setup_);
  }
  DamageSetup setup_;
};

INSTANTIATE_TEST_SUITE_P(EveryType, DamagedVolumeTest,
                         ::testing::Combine(::testing::Values(FatType::kFat12, FatType::kFat16, FatType::kFat32),
                                            ::testing::ValuesIn(Damages())),
                         [](const auto& info) {
                           return std::string(TypeName(std::get<0>(info.param))) + "_" +
                                  std::get<1>(info.param).what;
                         });

TEST_P(DamagedVolumeTest, TheDamagedFileOpensButFailsWhenRead) {
  Mounted mounted(setup_.image);
  FoundEntry found;
  ASSERT_EQ(mounted.volume().Find("DAMAGED.TXT", found), FatError::kNone);
  ASSERT_TRUE(found.exists);
  FatVolume::FileId id = 0;
  ASSERT_EQ(mounted.volume().OpenForReading(found, id), FatError::kNone);
  char buffer[64];
  std::size_t count = 0;
  EXPECT_EQ(mounted.volume().Read(id, buffer, sizeof buffer, count),
            std::get<1>(GetParam()).read_fails ? FatError::kDamaged : FatError::kNone);
  EXPECT_EQ(mounted.volume().Close(id), FatError::kNone);
  std::string boot;
  EXPECT_EQ(ReadWhole(mounted.volume(), "BOOT.TXT", boot), FatError::kNone);
  EXPECT_EQ(boot, "boot");
  EXPECT_EQ(mounted.file().bytes(), setup_.image.bytes);
}

TEST_P(DamagedVolumeTest, NoChangeIsMadeToAVolumeWhoseRootFilesAreDamaged) {
  using Change = std::function<FatError(FatVolume&)>;
  const std::vector<std::pair<const char*, Change>> changes = {
      {"Create", [](FatVolume& v) {
         FatVolume::FileId id = 0;
         return v.Create("STARTWR.REC", attribute::kArchive, 0, kStamp, id);
       }},
      {"Rename", [](FatVolume& v) { return v.Rename(SlotOf(v, "BOOT.TXT"), "BOOT.OLD"); }},
      {"Remove", [](FatVolume& v) { return v.Remove(SlotOf(v, "BOOT.TXT")); }},
      {"RemoveTheDamaged", [](FatVolume& v) { return v.Remove(SlotOf(v, "DAMAGED.TXT")); }},
      {"CheckForWriting", [](FatVolume& v) { return v.CheckForWriting(); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    Mounted mounted(setup_.image);
    EXPECT_EQ(change(mounted.volume()), FatError::kDamaged);
    EXPECT_EQ(mounted.volume().CommitAll(), FatError::kNone);
    EXPECT_EQ(mounted.file().writes(), 0u);
    EXPECT_EQ(mounted.file().bytes(), setup_.image.bytes);
  }
}

// No entry is used after the first never-used one, whatever its slots
// hold: a new entry there must not bring back what stands after it.
TEST_P(FatVolumeTypesTest, ANewFileAtTheEndOfTheRootBringsBackNothingAfterIt) {
  Image image = blank_;
  ASSERT_GE(AddFile(image, {"AUTOEXEC.BAT", "rem", 0x20, 0, ""}), 0);
  const long end = AddFile(image, {"WAS.TXT", "", 0x20, 0, ""});
  ASSERT_GE(AddFile(image, {"GHOST.TXT", "", 0x20, 0, ""}), 0);
  ASSERT_GE(AddFile(image, {"GHOST2.TXT", "", 0x20, 0, ""}), 0);
  image.bytes[RootSlotOffsets(image)[static_cast<std::size_t>(end)]] = 0;  // the end of the folder now
  // GHOST.TXT's entry, left from before, says it holds what AUTOEXEC.BAT holds.
  const std::uint64_t ghost = RootSlotOffsets(image)[static_cast<std::size_t>(end) + 1];
  const std::uint64_t autoexec = RootSlotOffsets(image)[0];
  std::copy(image.bytes.begin() + autoexec + 20, image.bytes.begin() + autoexec + 32, image.bytes.begin() + ghost + 20);
  struct Case {
    const char* name;
    std::size_t reserved;
  };
  for (const Case& c : {Case{"STARTWR.REC", 0}, Case{"STARTWR1.NEW", 2}}) {
    SCOPED_TRACE(c.name);
    Mounted mounted(image);
    ASSERT_EQ(PutFile(mounted.volume(), c.name, "new", c.reserved), FatError::kNone);
    Mounted fresh(mounted.image());
    for (const char* gone : {"GHOST.TXT", "GHOST2.TXT", "WAS.TXT"}) {
      FoundEntry found;
      EXPECT_EQ(fresh.volume().Find(gone, found), FatError::kNone);
      EXPECT_FALSE(found.exists) << gone;
    }
    EXPECT_EQ(ReadBack(mounted.image(), c.name), "new");
    EXPECT_EQ(fresh.volume().CheckForWriting(), FatError::kNone);
  }
}

TEST(FatVolumeFat32Test, ARootFolderWhoseChainLoopsIsDamaged) {
  Image image = BlankOf(FatType::kFat32);
  ASSERT_TRUE(image.ok);
  ASSERT_GE(AddFile(image, {"BOOT.TXT", "boot", 0x20, 0, ""}), 0);
  SetFatEntry(image, image.layout.root_cluster, image.layout.root_cluster);
  Mounted mounted(image);
  FoundEntry found;
  EXPECT_EQ(mounted.volume().Find("BOOT.TXT", found), FatError::kDamaged);
  FatVolume::FileId id = 0;
  EXPECT_EQ(mounted.volume().Create("STARTWR.REC", attribute::kArchive, 0, kStamp, id), FatError::kDamaged);
  EXPECT_EQ(mounted.file().bytes(), image.bytes);
}

TEST(FatVolumeDamageTest, TheHealthyVolumeOfTheDamageTestsTakesEveryChange) {
  for (FatType type : {FatType::kFat12, FatType::kFat16, FatType::kFat32}) {
    SCOPED_TRACE(TypeName(type));
    DamageSetup setup = Healthy(type);
    Mounted mounted(setup.image);
    EXPECT_EQ(mounted.volume().CheckForWriting(), FatError::kNone);
    std::string content;
    EXPECT_EQ(ReadWhole(mounted.volume(), "DAMAGED.TXT", content), FatError::kNone);
    EXPECT_EQ(content, Pattern(setup.image.layout.cluster_bytes() * 3, 'd'));
    EXPECT_EQ(mounted.volume().Rename(SlotOf(mounted.volume(), "BOOT.TXT"), "BOOT.OLD"), FatError::kNone);
    EXPECT_EQ(mounted.volume().Remove(SlotOf(mounted.volume(), "DAMAGED.TXT")), FatError::kNone);
    EXPECT_EQ(PutFile(mounted.volume(), "STARTWR.REC", "record"), FatError::kNone);
  }
}

// ---- A new file's entry is on the disk before its clusters

bool InTable(const VolumeLayout& layout, std::uint64_t sector) {
  const std::uint64_t offset = sector * MemoryBlockFile::kSectorBytes;
  return offset >= layout.fat_offset(0) && offset < layout.fat_offset(layout.fat_count);
}

// Which of the changes since the last commit a power cut keeps: those to
// the sectors `reached` takes.
template <typename Reached>
std::vector<bool> Keeping(const MemoryBlockFile& file, Reached reached) {
  std::vector<bool> kept;
  for (std::uint64_t sector : file.pending_sectors()) kept.push_back(reached(sector));
  return kept;
}

// A file closed but not committed, and a power cut that keeps only the
// writes to the table: the clusters they take are beside the file's entry,
// which is there, empty, for the next run to find.
TEST_P(FatVolumeTypesTest, ANewFilesEntryIsCommittedBeforeItTakesACluster) {
  Mounted mounted(blank_);
  FatVolume& volume = mounted.volume();
  FatVolume::FileId id = 0;
  ASSERT_EQ(volume.Create("STARTWR.RE_", attribute::kArchive, 0, kStamp, id), FatError::kNone);
  EXPECT_EQ(mounted.file().uncommitted_writes(), 0u);
  ASSERT_EQ(WriteInPieces(volume, id, Pattern(blank_.layout.cluster_bytes() * 2)), FatError::kNone);
  ASSERT_EQ(volume.Close(id), FatError::kNone);
  MemoryBlockFile left(mounted.file().CrashState(
      Keeping(mounted.file(), [&](std::uint64_t sector) { return InTable(blank_.layout, sector); })));
  FatVolume next_run(left, blank_.layout);
  FoundEntry found;
  ASSERT_EQ(next_run.Find("STARTWR.RE_", found), FatError::kNone);
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(found.entry.size, 0u);
  EXPECT_EQ(next_run.FindLostClusters(), FatError::kLostClusters);
}

// Where the entry cannot be made durable the file is not left: the run that
// fails to create it does not know it.
TEST_P(FatVolumeTypesTest, ANewFileWhoseEntryCannotBeCommittedIsRemovedAgain) {
  Mounted mounted(blank_);
  FatVolume& volume = mounted.volume();
  FatVolume::FileId id = 0;
  mounted.file().FailCommits(true);
  EXPECT_EQ(volume.Create("STARTWR.RE_", attribute::kArchive, 1, kStamp, id), FatError::kIo);
  mounted.file().FailCommits(false);
  ASSERT_EQ(volume.CommitAll(), FatError::kNone);
  Mounted fresh(mounted.image());
  FoundEntry found;
  ASSERT_EQ(fresh.volume().Find("STARTWR.RE_", found), FatError::kNone);
  EXPECT_FALSE(found.exists);
  EXPECT_EQ(fresh.volume().CheckForWriting(), FatError::kNone);
  // Nor is the room kept for its long name kept from the next file.
  EXPECT_EQ(PutFile(volume, "STARTWR.RE_", "record"), FatError::kNone);
  EXPECT_EQ(SlotOf(volume, "STARTWR.RE_"), 0u);
}

// ---- What a power cut leaves

// What a power cut may keep of the writes since the last commit.
struct PowerCut {
  const char* what;
  bool table;   // whether the writes to the table reached the disk
  bool others;  // whether the others did
};

constexpr PowerCut kPowerCuts[] = {
    {"only the table's writes kept", true, false},
    {"all but the table's writes kept", false, true},
    {"every write kept", true, true},
};

// Whether a record stands, or one cut short while it was made: what tells
// the next run that a run was cut.
bool RecordStands(FatVolume& volume) {
  for (const char* name : {fat_run_steps::kRecordDraft, fat_run_steps::kRecordName}) {
    FoundEntry found;
    if (volume.Find(name, found) == FatError::kNone && found.exists) return true;
  }
  return false;
}

// What the next run finds after a power cut: a volume whole enough to
// write, clusters no entry reaches only beside a record, none after Repair.
void ExpectUnreachedClustersOnlyBesideARecord(const VolumeLayout& layout, std::vector<char> bytes) {
  MemoryBlockFile left(std::move(bytes));
  FatVolume next_run(left, layout);
  EXPECT_EQ(next_run.CheckForWriting(), FatError::kNone);
  const FatError lost = next_run.FindLostClusters();
  if (lost != FatError::kNone) {
    EXPECT_EQ(lost, FatError::kLostClusters);
    EXPECT_TRUE(RecordStands(next_run)) << "clusters in use that no entry reaches, and no record of a cut run";
  }
  ASSERT_EQ(next_run.Repair(), FatError::kNone);
  FatVolume repaired(left, layout);
  EXPECT_EQ(repaired.FindLostClusters(), FatError::kNone);
}

// A power cut just before each commit of a run, keeping of the changes
// since the last commit those that one of the cuts above keeps.
TEST_P(FatVolumeTypesTest, APowerCutAnywhereInARunLeavesUnreachedClustersOnlyBesideItsRecord) {
  Image image = blank_;
  ASSERT_GE(AddFile(image, {"AUTOEXEC.BAT", Pattern(image.layout.cluster_bytes() + 17), 0x20, 0, "Autoexec.bat"}),
            0);
  ASSERT_GE(AddFile(image, {"CONFIG.SYS", Pattern(700, 'c'), 0x20, 0x18, ""}), 0);
  MemoryBlockFile file(image.bytes);
  int commits = 0;
  file.OnCommit([&] {
    ++commits;
    for (const PowerCut& cut : kPowerCuts) {
      if (HasFailure()) return;  // the first state that is wrong tells enough
      SCOPED_TRACE("a power cut before commit " + std::to_string(commits) + ", " + cut.what);
      ExpectUnreachedClustersOnlyBesideARecord(
          image.layout, file.CrashState(Keeping(file, [&](std::uint64_t sector) {
            return InTable(image.layout, sector) ? cut.table : cut.others;
          })));
    }
  });
  FatVolume volume(file, image.layout);
  EXPECT_EQ(fat_run_steps::RunReplacingBothFiles(volume, fat_run_steps::OldFiles::kMustStand), FatError::kNone);
  file.OnCommit({});
  EXPECT_GT(commits, 10);
}

// ---- Clusters in use that no entry reaches

// A folder FOLDER in the root that holds one file, INSIDE.TXT, of `content`;
// where INSIDE.TXT's entry stands in the image.
std::uint64_t AddFolderWithFile(Image& image, const std::string& content) {
  const std::uint32_t inside = fat_volume_builder::PutData(image, content);
  const std::uint32_t self = fat_volume_builder::FirstFree(image);
  std::string folder(image.layout.cluster_bytes(), '\0');
  const auto put = [&](std::size_t at, const char* name, std::uint8_t attributes, std::uint32_t cluster,
                       std::uint32_t size) {
    std::copy(name, name + 11, folder.begin() + static_cast<std::ptrdiff_t>(at));
    folder[at + 11] = static_cast<char>(attributes);
    folder[at + 26] = static_cast<char>(cluster & 0xFF);
    folder[at + 27] = static_cast<char>(cluster >> 8);
    for (int i = 0; i < 4; ++i) folder[at + 28 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  };
  put(0, ".          ", attribute::kFolder, self, 0);
  put(32, "..         ", attribute::kFolder, 0, 0);
  put(64, "INSIDE  TXT", attribute::kArchive, inside, static_cast<std::uint32_t>(content.size()));
  const long slot = AddFile(image, {"FOLDER", folder, attribute::kFolder, 0, ""});
  PointEntry(image, static_cast<std::size_t>(slot), self, 0);  // a folder's entry has no size
  return image.layout.cluster_offset(self) + 64;
}

struct LostCase {
  const char* what;
  std::function<void(Image&)> make;
  FatError found;
};

TEST_P(FatVolumeTypesTest, FindsClustersInUseThatNoEntryReachesAndChangesNothing) {
  Image base = blank_;
  const std::uint32_t cluster_bytes = base.layout.cluster_bytes();
  const long autoexec = AddFile(base, {"AUTOEXEC.BAT", Pattern(cluster_bytes * 2), 0x20, 0, ""});
  ASSERT_GE(autoexec, 0);
  const std::uint64_t inside = AddFolderWithFile(base, Pattern(cluster_bytes + 1, 'i'));
  const std::uint32_t end = fat_volume_builder::EndMark(base.layout.type);
  const std::vector<LostCase> cases = {
      {"NoneWhereEveryClusterIsReachedInsideFoldersToo", [](Image&) {}, FatError::kNone},
      {"AClusterEndedThatNothingReaches",
       [&](Image& image) { SetFatEntry(image, fat_volume_builder::FirstFree(image), end); }, FatError::kLostClusters},
      {"AChainThatNothingReaches",
       [&](Image& image) {
         const std::uint32_t first = fat_volume_builder::FirstFree(image);
         SetFatEntry(image, first, first + 1);
         SetFatEntry(image, first + 1, end);
       },
       FatError::kLostClusters},
      {"AnEntryEmptiedBeforeItsClustersWereFreed",
       [&](Image& image) { PointEntry(image, static_cast<std::size_t>(autoexec), 0, 0); }, FatError::kLostClusters},
      {"AFileRemovedFromAFolderButNotFromTheTable",
       [&](Image& image) { image.bytes[inside] = static_cast<char>(kRemovedMark); }, FatError::kLostClusters},
      {"NoneWhereTheClusterIsMarkedBad",
       [&](Image& image) { SetFatEntry(image, fat_volume_builder::FirstFree(image), end - 8); }, FatError::kNone},
      {"DamageWhereTwoEntriesShareAChain",
       [&](Image& image) {
         const std::uint32_t first = FirstClusterOf(image, static_cast<std::size_t>(autoexec));
         PointEntry(image, static_cast<std::size_t>(autoexec) + 1, first + 1, 1);
       },
       FatError::kDamaged},
  };
  for (const LostCase& c : cases) {
    SCOPED_TRACE(c.what);
    Image image = base;
    c.make(image);
    Mounted mounted(image);
    EXPECT_EQ(mounted.volume().FindLostClusters(), c.found);
    EXPECT_EQ(mounted.file().writes(), 0u);
    EXPECT_EQ(mounted.file().bytes(), image.bytes);
    if (c.found != FatError::kLostClusters) continue;
    // What Repair frees is what was found, and only that.
    ASSERT_EQ(mounted.volume().Repair(), FatError::kNone);
    Mounted repaired(mounted.image());
    EXPECT_EQ(repaired.volume().FindLostClusters(), FatError::kNone);
  }
}

// ---- Two entries of one name

TEST_P(FatVolumeTypesTest, TwoEntriesOfOneNameAreDamageButALabelIsNoEntryOfIt) {
  struct Case {
    const char* what;
    const char* second;     // the second entry's name, as it stands in the entry
    std::uint8_t attributes;
    FatError check;
  };
  for (const Case& c : {Case{"TheSameName", "AUTOEXECBAT", 0x20, FatError::kDamaged},
                        Case{"TheSameNameInLowerCase", "autoexecbat", 0x20, FatError::kDamaged},
                        Case{"AFolderOfTheSameName", "AUTOEXECBAT", 0x10, FatError::kDamaged},
                        Case{"AVolumeLabelOfTheSameName", "AUTOEXECBAT", 0x08, FatError::kNone},
                        Case{"AnotherName", "AUTOEXECBAK", 0x20, FatError::kNone}}) {
    SCOPED_TRACE(c.what);
    Image image = blank_;
    ASSERT_GE(AddFile(image, {"AUTOEXEC.BAT", "rem", 0x20, 0, ""}), 0);
    const long second = AddFile(image, {"SECOND", "", c.attributes, 0, ""});
    ASSERT_GE(second, 0);
    std::copy(c.second, c.second + 11, image.bytes.begin() + RootSlotOffsets(image)[static_cast<std::size_t>(second)]);
    Mounted mounted(image);
    EXPECT_EQ(mounted.volume().CheckForWriting(), c.check);
    FatVolume::FileId id = 0;
    EXPECT_EQ(mounted.volume().Create("STARTWR.RE_", attribute::kArchive, 0, kStamp, id),
              c.check == FatError::kNone ? FatError::kNone : c.check);
    if (c.check != FatError::kNone) {
      EXPECT_EQ(mounted.file().writes(), 0u);
      EXPECT_EQ(mounted.file().bytes(), image.bytes);
    }
  }
}

// ---- Twins: two names of one file, as a rename cut short leaves them

// NEW.TXT, then AUTOEXEC.BAT (long name "Autoexec.bat") and USER.TXT, each
// of two clusters and more; NEW.TXT is then pointed at AUTOEXEC.BAT's chain.
struct TwinSetup {
  Image image;
  std::size_t fresh = 0;     // NEW.TXT
  std::size_t autoexec = 0;  // AUTOEXEC.BAT
  std::size_t user = 0;      // USER.TXT
  std::string content;       // what AUTOEXEC.BAT holds
};

TwinSetup Twins(FatType type) {
  TwinSetup setup;
  setup.image = BlankOf(type);
  Image& image = setup.image;
  setup.content = Pattern(image.layout.cluster_bytes() * 2 + 9, 'T');
  setup.fresh = static_cast<std::size_t>(AddFile(image, {"NEW.TXT", "", 0x20, 0, ""}));
  setup.autoexec = static_cast<std::size_t>(AddFile(image, {"AUTOEXEC.BAT", setup.content, 0x20, 0, "Autoexec.bat"}));
  setup.user = static_cast<std::size_t>(AddFile(image, {"USER.TXT", Pattern(image.layout.cluster_bytes() * 2, 'u'), 0x20, 0, ""}));
  PointEntry(image, setup.fresh, FirstClusterOf(image, setup.autoexec), static_cast<std::uint32_t>(setup.content.size()));
  return setup;
}

struct TwinCase {
  const char* what;
  std::function<void(TwinSetup&)> make;
  std::function<std::size_t(const TwinSetup&)> keep;
  std::function<std::size_t(const TwinSetup&)> drop;
  bool readable;   // whether the kept name reads whole before
  FatError dropped;
};

void PrintTo(const TwinCase& c, std::ostream* out) { *out << c.what; }

std::vector<TwinCase> TwinCases() {
  const auto fresh = [](const TwinSetup& s) { return s.fresh; };
  const auto autoexec = [](const TwinSetup& s) { return s.autoexec; };
  const auto nothing = [](TwinSetup&) {};
  return {
      {"DropTheFirstName", nothing, autoexec, fresh, true, FatError::kNone},
      {"DropTheSecondNameWithItsLongName", nothing, fresh, autoexec, true, FatError::kNone},
      {"TwoEmptyFiles",
       [](TwinSetup& s) {
         for (std::uint32_t cluster : Chain(s.image, FirstClusterOf(s.image, s.autoexec))) SetFatEntry(s.image, cluster, 0);
         PointEntry(s.image, s.fresh, 0, 0);
         PointEntry(s.image, s.autoexec, 0, 0);
         s.content.clear();
       },
       autoexec, fresh, true, FatError::kNone},
      {"SizesDiffer",
       [](TwinSetup& s) { PointEntry(s.image, s.fresh, FirstClusterOf(s.image, s.autoexec), 5); }, autoexec, fresh,
       false, FatError::kNotTwins},
      {"FirstClustersDiffer",
       [](TwinSetup& s) {
         PointEntry(s.image, s.fresh, FirstClusterOf(s.image, s.autoexec) + 1,
                    static_cast<std::uint32_t>(s.content.size()));
       },
       autoexec, fresh, false, FatError::kNotTwins},
      {"AThirdNameOfTheFile",
       [](TwinSetup& s) {
         PointEntry(s.image, s.user, FirstClusterOf(s.image, s.autoexec), static_cast<std::uint32_t>(s.content.size()));
       },
       autoexec, fresh, false, FatError::kNotTwins},
      {"AThirdFileLinkedIntoTheChain",
       [](TwinSetup& s) {
         const std::vector<std::uint32_t> user = Chain(s.image, FirstClusterOf(s.image, s.user));
         SetFatEntry(s.image, user.front(), Chain(s.image, FirstClusterOf(s.image, s.autoexec))[1]);
       },
       autoexec, fresh, false, FatError::kNotTwins},
      {"TheChainEndsEarly",
       [](TwinSetup& s) {
         SetFatEntry(s.image, FirstClusterOf(s.image, s.autoexec), fat_volume_builder::EndMark(s.image.layout.type));
       },
       autoexec, fresh, false, FatError::kNotTwins},
      {"OneIsAFolder",
       [](TwinSetup& s) { s.image.bytes[RootSlotOffsets(s.image)[s.fresh] + 11] = attribute::kFolder; }, autoexec,
       fresh, false, FatError::kNotTwins},
      {"OneEntryTwice", nothing, autoexec, autoexec, true, FatError::kNotTwins},
      {"APartOfALongName", nothing, autoexec, [](const TwinSetup& s) { return s.autoexec - 1; }, true,
       FatError::kNotTwins},
      {"ASlotPastTheEnd", nothing, autoexec, [](const TwinSetup& s) { return s.user + 1; }, true,
       FatError::kNotTwins},
  };
}

class TwinTest : public ::testing::TestWithParam<std::tuple<FatType, TwinCase>> {
 protected:
  void SetUp() override {
    setup_ = Twins(std::get<0>(GetParam()));
    ASSERT_TRUE(setup_.image.ok);
    std::get<1>(GetParam()).make(setup_);
  }
  TwinSetup setup_;
};

INSTANTIATE_TEST_SUITE_P(EveryType, TwinTest,
                         ::testing::Combine(::testing::Values(FatType::kFat12, FatType::kFat16, FatType::kFat32),
                                            ::testing::ValuesIn(TwinCases())),
                         [](const auto& info) {
                           return std::string(TypeName(std::get<0>(info.param))) + "_" +
                                  std::get<1>(info.param).what;
                         });

std::string NameAt(const Image& image, std::size_t slot) {
  const EntryBytes bytes = SlotBytes(image, RootSlotOffsets(image)[slot]);
  std::string name(bytes.begin(), bytes.begin() + 8);
  name.erase(name.find_last_not_of(' ') + 1);
  std::string extension(bytes.begin() + 8, bytes.begin() + 11);
  extension.erase(extension.find_last_not_of(' ') + 1);
  return extension.empty() ? name : name + "." + extension;
}

TEST_P(TwinTest, ATwinReadsWholeAndOneOfTwoNamesIsDroppedWithoutTheTable) {
  const TwinCase& c = std::get<1>(GetParam());
  const Image& image = setup_.image;
  const std::size_t keep = c.keep(setup_);
  const std::size_t drop = c.drop(setup_);
  Mounted mounted(image);
  FatVolume& volume = mounted.volume();
  std::string content;
  const FatError read = ReadWhole(volume, NameAt(image, keep), content);
  EXPECT_EQ(read, c.readable ? FatError::kNone : FatError::kDamaged);
  if (c.readable) {
    EXPECT_EQ(content, keep == setup_.user ? Pattern(image.layout.cluster_bytes() * 2, 'u') : setup_.content);
  }
  EXPECT_EQ(volume.DropTwin(keep, drop), c.dropped);
  if (c.dropped != FatError::kNone) {
    EXPECT_EQ(mounted.file().writes(), 0u);
    EXPECT_EQ(mounted.file().bytes(), image.bytes);
    return;
  }
  EXPECT_EQ(mounted.file().uncommitted_writes(), 0u);
  const Image after = mounted.image();
  const std::uint64_t table = image.layout.fat_offset(0);
  EXPECT_TRUE(std::equal(after.bytes.begin() + table, after.bytes.begin() + image.layout.fat_offset(image.layout.fat_count),
                         image.bytes.begin() + table));
  ExpectNoOrphanParts(after);
  Mounted fresh(after);
  FoundEntry gone;
  ASSERT_EQ(fresh.volume().Find(NameAt(image, drop), gone), FatError::kNone);
  EXPECT_FALSE(gone.exists);
  EXPECT_EQ(ReadBack(after, NameAt(image, keep)), setup_.content);
  EXPECT_EQ(fresh.volume().CheckForWriting(), FatError::kNone);
  EXPECT_EQ(fresh.volume().FindLostClusters(), FatError::kNone);
  if (drop == setup_.autoexec) {  // its long name went with it
    EXPECT_EQ(static_cast<unsigned char>(after.bytes[RootSlotOffsets(after)[drop - 1]]), kRemovedMark);
  }
}

}  // namespace
}  // namespace fatfs
