// Arbitrary bytes as a disk image, or as changes to the metadata of a
// small volume that holds the boot files. Whatever is recognised as a
// volume is read (every root file, to its end) and then written as a run
// writes it: a record, two temporary files, the boot files replaced, the
// old ones and the record removed. Nothing crashes or loops, a volume
// found damaged before writing is left byte for byte as it was, and a run
// that succeeds leaves a volume that reads back what it wrote, its other
// root files as they were.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fat_run_steps.h"
#include "fat_volume_builder.h"
#include "fatfs/fat_volume.h"
#include "fatfs/image_recognition.h"
#include "fatfs/memory_block_file.h"

namespace {

using fatfs::FatError;
using fatfs::FatVolume;
using fatfs::FoundEntry;
using fat_volume_builder::Image;

void Require(bool condition) {
  if (!condition) std::abort();
}

constexpr std::size_t kMostNames = 64;

using fat_run_steps::kNewAutoexec;
using fat_run_steps::kNewConfig;
using fat_run_steps::OldFiles;
using fat_run_steps::Text;

// A folder's first cluster: ".", ".." and one file.
std::string FolderCluster(const Image& image, std::uint32_t self, std::uint32_t inside, std::uint32_t size) {
  std::string bytes(image.layout.cluster_bytes(), '\0');
  const auto entry = [&](std::size_t at, const char* name, std::uint8_t attributes, std::uint32_t cluster,
                         std::uint32_t length) {
    for (int i = 0; i < 11; ++i) bytes[at + i] = name[i];
    bytes[at + 11] = static_cast<char>(attributes);
    bytes[at + 26] = static_cast<char>(cluster & 0xFF);
    bytes[at + 27] = static_cast<char>(cluster >> 8);
    for (int i = 0; i < 4; ++i) bytes[at + 28 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  };
  entry(0, ".          ", 0x10, self, 0);
  entry(32, "..         ", 0x10, 0, 0);
  entry(64, "INSIDE  TXT", 0x20, inside, size);
  return bytes;
}

// The base volumes of the second kind of input: a 160 KB floppy (FAT12)
// and a small FAT16 volume, each with the boot files, a user's file under
// a long name and a folder with a file in it.
Image BaseVolume(bool fat16) {
  fatfs::Bpb bpb = fat_test_images::FloppyBpb(fat_test_images::Format(160));
  if (fat16) bpb = fat_volume_builder::SmallBpb(fatfs::FatType::kFat16);
  Image image = fat_volume_builder::Blank(bpb);
  Require(image.ok);
  const std::uint32_t cluster_bytes = image.layout.cluster_bytes();
  fat_volume_builder::AddFile(image, {"AUTOEXEC.BAT", Text(cluster_bytes + 17, 'a'), 0x20, 0, "Autoexec.bat"});
  fat_volume_builder::AddFile(image, {"CONFIG.SYS", Text(700, 'c'), 0x20, 0x18, ""});
  fat_volume_builder::AddFile(image, {"USER.TXT", Text(cluster_bytes * 2, 'u'), 0x21, 0, "User's own file.txt"});
  const std::string inside = Text(40, 'i');
  const std::uint32_t inside_cluster = fat_volume_builder::PutData(image, inside);
  const std::uint32_t folder = fat_volume_builder::FirstFree(image);
  const long slot = fat_volume_builder::AddFile(
      image, {"DOS", FolderCluster(image, folder, inside_cluster, static_cast<std::uint32_t>(inside.size())), 0x10,
              0, ""});
  Require(slot >= 0);
  const std::uint64_t at = fat_volume_builder::RootSlotOffsets(image)[static_cast<std::size_t>(slot)];
  fat_test_images::PutLe32(image.bytes, at + 28, 0);  // a folder's entry has no size
  return image;
}

// The bytes of the image: the input itself when it looks like one (it
// opens with a boot sector's jump, or is a sector or more), else a base
// volume chosen by the first byte with the rest as changes to its
// metadata, three bytes each: where (from the boot sector on), and what.
std::vector<char> ImageBytes(const std::uint8_t* data, std::size_t size) {
  if (size >= 512 || (size > 0 && (data[0] == 0xEB || data[0] == 0xE9))) {
    return std::vector<char>(data, data + size);
  }
  static const Image kFat12 = BaseVolume(false);
  static const Image kFat16 = BaseVolume(true);
  const bool fat16 = size > 0 && (data[0] & 1);
  std::vector<char> bytes = fat16 ? kFat16.bytes : kFat12.bytes;
  const std::uint64_t metadata = (fat16 ? kFat16 : kFat12).layout.cluster_offset(2) +
                                 8 * (fat16 ? kFat16 : kFat12).layout.cluster_bytes();
  for (std::size_t at = 1; at + 3 <= size; at += 3) {
    const std::uint64_t where = (data[at] | (std::uint64_t{data[at + 1]} << 8)) % metadata;
    bytes[where] = static_cast<char>(data[at + 2]);
  }
  return bytes;
}

// The names DOS shows for the root's short entries, as far as they are
// names at all.
std::vector<std::string> RootNames(const Image& image) {
  std::vector<std::string> names;
  for (std::uint64_t offset : fat_volume_builder::RootSlotOffsets(image)) {
    const fatfs::EntryBytes bytes = fat_volume_builder::SlotBytes(image, offset);
    const fatfs::SlotKind kind = fatfs::KindOf(bytes);
    if (kind == fatfs::SlotKind::kEnd || names.size() == kMostNames) break;
    if (kind != fatfs::SlotKind::kShort) continue;
    std::string name;
    for (int i = 0; i < 8 && bytes[i] != ' '; ++i) name += bytes[i];
    if (bytes[8] != ' ') name += '.';
    for (int i = 8; i < 11 && bytes[i] != ' '; ++i) name += bytes[i];
    names.push_back(name);
  }
  return names;
}

// Reads the file at `name` whole; false where it cannot be read.
bool ReadWhole(FatVolume& volume, const std::string& name, std::string& content) {
  content.clear();
  FoundEntry found;
  if (volume.Find(name, found) != FatError::kNone || !found.exists) return false;
  FatVolume::FileId id = 0;
  if (volume.OpenForReading(found, id) != FatError::kNone) return false;
  char buffer[4096];
  bool whole = true;
  for (;;) {
    std::size_t count = 0;
    if (volume.Read(id, buffer, sizeof buffer, count) != FatError::kNone) {
      whole = false;
      break;
    }
    if (count == 0) break;
    Require(count <= sizeof buffer);
    content.append(buffer, count);
    Require(content.size() <= found.entry.size);
  }
  volume.Close(id);
  return whole && content.size() == found.entry.size;
}

bool Touched(const std::string& name) {
  static const std::vector<std::string> kTouched = {"AUTOEXEC.BAT", "CONFIG.SYS",   "STARTWR.RE_",
                                                    "STARTWR.REC",  "STARTWR1.NEW", "STARTWR1.OLD",
                                                    "STARTWR2.NEW", "STARTWR2.OLD"};
  for (const std::string& touched : kTouched) {
    if (fatfs::ShortName a, b; fatfs::ToShortName(name, a) && fatfs::ToShortName(touched, b) &&
                               fatfs::SameShortName(a, b)) {
      return true;
    }
  }
  return false;
}

// ---- The run's writes, stopping at the first that fails

// Whether the run got through or stopped, the root's other files read as
// they did.
void CheckOtherFiles(const Image& after, const std::map<std::string, std::string>& kept) {
  fatfs::MemoryBlockFile file(after.bytes);
  FatVolume volume(file, after.layout);
  std::string content;
  for (const auto& [name, before] : kept) Require(ReadWhole(volume, name, content) && content == before);
}

void CheckWhatTheRunLeft(const Image& after) {
  fatfs::MemoryBlockFile file(after.bytes);
  FatVolume volume(file, after.layout);
  std::string content;
  Require(ReadWhole(volume, "AUTOEXEC.BAT", content) && content == kNewAutoexec);
  Require(ReadWhole(volume, "CONFIG.SYS", content) && content == kNewConfig);
  for (const char* gone :
       {"STARTWR.RE_", "STARTWR.REC", "STARTWR1.NEW", "STARTWR1.OLD", "STARTWR2.NEW", "STARTWR2.OLD"}) {
    FoundEntry found;
    Require(volume.Find(gone, found) == FatError::kNone && !found.exists);
  }
  Require(volume.CheckForWriting() == FatError::kNone);
  Require(file.writes() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  fatfs::MemoryBlockFile file(ImageBytes(data, size));
  const fatfs::Recognition recognition = fatfs::RecognizeImage(file);
  if (!recognition.found) return 0;
  const Image before{file.bytes(), recognition.layout, true};

  // Reading changes nothing, whatever the volume holds.
  std::map<std::string, std::string> kept;
  {
    FatVolume reader(file, recognition.layout);
    for (const std::string& name : RootNames(before)) {
      std::string content;
      if (ReadWhole(reader, name, content) && !Touched(name)) kept.emplace(name, content);
    }
    Require(file.writes() == 0);
  }
  bool damaged = false;
  {
    FatVolume checker(file, recognition.layout);
    damaged = checker.CheckForWriting() == FatError::kDamaged;
  }
  FatVolume volume(file, recognition.layout);
  const FatError result = fat_run_steps::RunReplacingBothFiles(volume, OldFiles::kMayBeMissing);
  if (damaged) {
    Require(result != FatError::kNone);
    Require(file.bytes() == before.bytes);
    return 0;
  }
  const Image after{file.bytes(), recognition.layout, true};
  CheckOtherFiles(after, kept);
  if (result == FatError::kNone) CheckWhatTheRunLeft(after);
  return 0;
}
