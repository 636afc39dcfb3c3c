#ifndef STARTWRIGHT_TESTS_SUPPORT_FAT_VOLUME_BUILDER_H_
#define STARTWRIGHT_TESTS_SUPPORT_FAT_VOLUME_BUILDER_H_

// Whole FAT volumes made and read byte by byte, apart from the FatVolume
// code they test: blank volumes of each FAT type, files put in them with
// long names and case bits, and the readers that check what FatVolume
// left (the table's copies, the root's slots, a file's bytes, the FAT32
// free count).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fat_test_images.h"
#include "fatfs/dir_entry.h"
#include "fatfs/image_recognition.h"
#include "fatfs/memory_block_file.h"

namespace fat_volume_builder {

using fatfs::FatType;
using fatfs::VolumeLayout;

struct Image {
  std::vector<char> bytes;
  VolumeLayout layout;
  bool ok = false;  // the image was recognised as a volume
};

inline std::uint32_t GetLe16(const std::vector<char>& bytes, std::uint64_t at) {
  return static_cast<unsigned char>(bytes[at]) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 8);
}

inline std::uint32_t GetLe32(const std::vector<char>& bytes, std::uint64_t at) {
  return GetLe16(bytes, at) | (GetLe16(bytes, at + 2) << 16);
}

inline std::uint32_t EndMark(FatType type) {
  return type == FatType::kFat12 ? 0xFFF : type == FatType::kFat16 ? 0xFFFF : 0x0FFFFFFF;
}

// The value of `cluster` in copy `copy` of the table.
inline std::uint32_t FatEntry(const Image& image, std::uint32_t copy, std::uint32_t cluster) {
  const std::uint64_t base = image.layout.fat_offset(copy);
  switch (image.layout.type) {
    case FatType::kFat12: {
      const std::uint32_t pair = GetLe16(image.bytes, base + cluster + cluster / 2);
      return cluster % 2 ? pair >> 4 : pair & 0xFFF;
    }
    case FatType::kFat16: return GetLe16(image.bytes, base + std::uint64_t{cluster} * 2);
    case FatType::kFat32: return GetLe32(image.bytes, base + std::uint64_t{cluster} * 4) & 0x0FFFFFFF;
  }
  return 0;
}

// Sets `cluster` in every copy of the table, as a tool that damages a
// volume (or makes one) would.
inline void SetFatEntry(Image& image, std::uint32_t cluster, std::uint32_t value) {
  for (std::uint32_t copy = 0; copy < image.layout.fat_count; ++copy) {
    const std::uint64_t base = image.layout.fat_offset(copy);
    switch (image.layout.type) {
      case FatType::kFat12: {
        const std::uint64_t at = base + cluster + cluster / 2;
        std::uint32_t pair = GetLe16(image.bytes, at);
        pair = cluster % 2 ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | (value & 0xFFF);
        fat_test_images::PutLe16(image.bytes, at, pair);
        break;
      }
      case FatType::kFat16: fat_test_images::PutLe16(image.bytes, base + cluster * 2ull, value); break;
      case FatType::kFat32: fat_test_images::PutLe32(image.bytes, base + cluster * 4ull, value); break;
    }
  }
}

inline std::uint32_t FreeClusters(const Image& image) {
  std::uint32_t free = 0;
  for (std::uint32_t cluster = 2; cluster < image.layout.cluster_count + 2; ++cluster) {
    free += FatEntry(image, 0, cluster) == 0;
  }
  return free;
}

// Whether every copy of the table holds the same bytes as the first.
inline bool FatCopiesEqual(const Image& image) {
  const std::uint64_t size = std::uint64_t{image.layout.sectors_per_fat} * image.layout.bytes_per_sector;
  for (std::uint32_t copy = 1; copy < image.layout.fat_count; ++copy) {
    if (!std::equal(image.bytes.begin() + image.layout.fat_offset(0),
                    image.bytes.begin() + image.layout.fat_offset(0) + size,
                    image.bytes.begin() + image.layout.fat_offset(copy))) {
      return false;
    }
  }
  return true;
}

inline std::uint64_t FsInfoOffset(const Image& image) {
  return image.layout.sector_offset(image.layout.fsinfo_sector);
}

// The free count FAT32's FSInfo sector holds.
inline std::uint32_t FsInfoFree(const Image& image) {
  return GetLe32(image.bytes, FsInfoOffset(image) + 488);
}

// The chain from `first`, at most `most` clusters.
inline std::vector<std::uint32_t> Chain(const Image& image, std::uint32_t first,
                                        std::size_t most = 1u << 20) {
  std::vector<std::uint32_t> chain;
  std::uint32_t cluster = first;
  while (cluster >= 2 && cluster < image.layout.cluster_count + 2 && chain.size() < most) {
    chain.push_back(cluster);
    cluster = FatEntry(image, 0, cluster);
  }
  return chain;
}

// Where each root slot lies in the image.
inline std::vector<std::uint64_t> RootSlotOffsets(const Image& image) {
  std::vector<std::uint64_t> offsets;
  if (image.layout.type != FatType::kFat32) {
    for (std::uint32_t slot = 0; slot < image.layout.root_entries; ++slot) {
      offsets.push_back(image.layout.root_offset() + slot * 32ull);
    }
    return offsets;
  }
  for (std::uint32_t cluster : Chain(image, image.layout.root_cluster, 64)) {
    for (std::uint32_t at = 0; at < image.layout.cluster_bytes(); at += 32) {
      offsets.push_back(image.layout.cluster_offset(cluster) + at);
    }
  }
  return offsets;
}

// The first cluster the root entry at `slot` names.
inline std::uint32_t FirstClusterOf(const Image& image, std::size_t slot) {
  const std::uint64_t at = RootSlotOffsets(image)[slot];
  return GetLe16(image.bytes, at + 26) | (GetLe16(image.bytes, at + 20) << 16);
}

// Gives the root entry at `slot` a first cluster and a size, as a tool
// that damages a volume would (or a rename cut short on another system).
inline void PointEntry(Image& image, std::size_t slot, std::uint32_t cluster, std::uint32_t size) {
  const std::uint64_t at = RootSlotOffsets(image)[slot];
  fat_test_images::PutLe16(image.bytes, at + 26, cluster & 0xFFFF);
  fat_test_images::PutLe16(image.bytes, at + 20, cluster >> 16);
  fat_test_images::PutLe32(image.bytes, at + 28, size);
}

inline fatfs::EntryBytes SlotBytes(const Image& image, std::uint64_t offset) {
  fatfs::EntryBytes bytes;
  std::copy(image.bytes.begin() + offset, image.bytes.begin() + offset + 32, bytes.begin());
  return bytes;
}

// The eleven bytes of a short name: "AUTOEXECBAT" from "AUTOEXEC.BAT".
inline fatfs::ShortName Short(const std::string& name) {
  fatfs::ShortName out;
  out.fill(' ');
  const std::size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  std::copy(base.begin(), base.end(), out.begin());
  std::copy(extension.begin(), extension.end(), out.begin() + 8);
  return out;
}

inline std::uint8_t Checksum(const fatfs::ShortName& name) {
  std::uint8_t sum = 0;
  for (char c : name) {
    sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<unsigned char>(c));
  }
  return sum;
}

// The long-name entries of `long_name` (ASCII) for `name`, in the order
// they stand before the entry: the last part first.
inline std::vector<fatfs::EntryBytes> LongNameParts(const std::string& long_name,
                                                    const fatfs::ShortName& name) {
  static constexpr int kCharAt[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  const std::size_t count = (long_name.size() + 12) / 13;
  std::vector<fatfs::EntryBytes> parts;
  for (std::size_t order = count; order >= 1; --order) {
    fatfs::EntryBytes part{};
    part[0] = static_cast<char>(order | (order == count ? 0x40 : 0));
    part[11] = 0x0F;
    part[13] = static_cast<char>(Checksum(name));
    for (int i = 0; i < 13; ++i) {
      const std::size_t at = (order - 1) * 13 + i;
      std::uint32_t unit = at < long_name.size() ? static_cast<unsigned char>(long_name[at])
                           : at == long_name.size() ? 0 : 0xFFFF;
      part[kCharAt[i]] = static_cast<char>(unit & 0xFF);
      part[kCharAt[i] + 1] = static_cast<char>(unit >> 8);
    }
    parts.push_back(part);
  }
  return parts;
}

// The first free cluster from `from` on in the first copy, 0 when none.
inline std::uint32_t FirstFree(const Image& image, std::uint32_t from = 2) {
  for (std::uint32_t cluster = from; cluster < image.layout.cluster_count + 2; ++cluster) {
    if (FatEntry(image, 0, cluster) == 0) return cluster;
  }
  return 0;
}

inline void MoveFsInfoFree(Image& image, long change) {
  if (image.layout.type != FatType::kFat32 || image.layout.fsinfo_sector == 0) return;
  const std::uint32_t free = FsInfoFree(image);
  if (free == 0xFFFFFFFF) return;
  fat_test_images::PutLe32(image.bytes, FsInfoOffset(image) + 488,
                           static_cast<std::uint32_t>(static_cast<long>(free) - change));
}

// Writes `content` into fresh clusters chained in every table copy; the
// first cluster, 0 for no content.
inline std::uint32_t PutData(Image& image, const std::string& content) {
  const std::uint32_t cluster_bytes = image.layout.cluster_bytes();
  std::uint32_t first = 0, last = 0;
  for (std::size_t at = 0; at < content.size(); at += cluster_bytes) {
    const std::uint32_t cluster = FirstFree(image, last == 0 ? 2 : last + 1);
    if (cluster == 0) return 0;
    SetFatEntry(image, cluster, EndMark(image.layout.type));
    if (last != 0) SetFatEntry(image, last, cluster);
    if (first == 0) first = cluster;
    last = cluster;
    const std::size_t part = std::min<std::size_t>(cluster_bytes, content.size() - at);
    std::copy(content.begin() + at, content.begin() + at + part,
              image.bytes.begin() + image.layout.cluster_offset(cluster));
    MoveFsInfoFree(image, 1);
  }
  return first;
}

struct NewFile {
  std::string name;           // "AUTOEXEC.BAT"
  std::string content;
  std::uint8_t attributes = 0x20;
  std::uint8_t case_bits = 0;
  std::string long_name;      // none when empty
};

// Puts `file` in the first free run of root slots that holds it and its
// long name; the slot of its entry, or -1 where the root has no room.
inline long AddFile(Image& image, const NewFile& file) {
  const fatfs::ShortName name = Short(file.name);
  const std::vector<fatfs::EntryBytes> parts =
      file.long_name.empty() ? std::vector<fatfs::EntryBytes>{} : LongNameParts(file.long_name, name);
  const std::vector<std::uint64_t> offsets = RootSlotOffsets(image);
  std::size_t run = 0;
  for (std::size_t slot = 0; slot < offsets.size(); ++slot) {
    const unsigned char lead = static_cast<unsigned char>(image.bytes[offsets[slot]]);
    run = lead == 0 || lead == 0xE5 ? run + 1 : 0;
    if (run < parts.size() + 1) continue;
    const std::size_t first_slot = slot + 1 - run;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      std::copy(parts[i].begin(), parts[i].end(), image.bytes.begin() + offsets[first_slot + i]);
    }
    fatfs::EntryBytes entry{};
    std::copy(name.begin(), name.end(), entry.begin());
    entry[11] = static_cast<char>(file.attributes);
    entry[12] = static_cast<char>(file.case_bits);
    entry[24] = 0x21;  // written on 1 January 1980
    const std::uint32_t cluster = PutData(image, file.content);
    entry[26] = static_cast<char>(cluster & 0xFF);
    entry[27] = static_cast<char>((cluster >> 8) & 0xFF);
    if (image.layout.type == FatType::kFat32) {
      entry[20] = static_cast<char>((cluster >> 16) & 0xFF);
      entry[21] = static_cast<char>((cluster >> 24) & 0xFF);
    }
    const auto size = static_cast<std::uint32_t>(file.content.size());
    for (int i = 0; i < 4; ++i) entry[28 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    std::copy(entry.begin(), entry.end(), image.bytes.begin() + offsets[slot]);
    return static_cast<long>(slot);
  }
  return -1;
}

inline Image Recognised(std::vector<char> bytes) {
  Image image;
  image.bytes = std::move(bytes);
  fatfs::MemoryBlockFile file(image.bytes);
  const fatfs::Recognition recognition = fatfs::RecognizeImage(file);
  image.ok = recognition.found;
  image.layout = recognition.layout;
  return image;
}

// A blank volume as a format program leaves it: the boot sector, every
// table copy opening with the media byte and an end mark, an empty root
// (FAT32: one cluster, and an FSInfo sector with the true free count).
inline Image Blank(const fatfs::Bpb& bpb) {
  std::vector<char> bytes(fat_test_images::VolumeBytes(bpb), 0);
  fat_test_images::PutBootSector(bytes, 0, bpb);
  Image image = Recognised(std::move(bytes));
  if (!image.ok) return image;
  const FatType type = image.layout.type;
  const std::uint32_t media_entry =
      type == FatType::kFat12 ? 0xF00u | bpb.media : type == FatType::kFat16 ? 0xFF00u | bpb.media
                                                                           : 0x0FFFFF00u | bpb.media;
  for (std::uint32_t copy = 0; copy < image.layout.fat_count; ++copy) {
    const std::uint64_t base = image.layout.fat_offset(copy);
    switch (type) {
      case FatType::kFat12:
        fat_test_images::PutLe16(image.bytes, base, media_entry | 0xF000);
        image.bytes[base + 2] = static_cast<char>(0xFF);
        break;
      case FatType::kFat16:
        fat_test_images::PutLe16(image.bytes, base, media_entry);
        fat_test_images::PutLe16(image.bytes, base + 2, 0xFFFF);
        break;
      case FatType::kFat32:
        fat_test_images::PutLe32(image.bytes, base, media_entry);
        fat_test_images::PutLe32(image.bytes, base + 4, 0x0FFFFFFF);
        break;
    }
  }
  if (type == FatType::kFat32) {
    SetFatEntry(image, image.layout.root_cluster, EndMark(type));
    const std::uint64_t info = FsInfoOffset(image);
    fat_test_images::PutLe32(image.bytes, info, 0x41615252);
    fat_test_images::PutLe32(image.bytes, info + 484, 0x61417272);
    fat_test_images::PutLe32(image.bytes, info + 488, image.layout.cluster_count - 1);
    fat_test_images::PutLe32(image.bytes, info + 492, image.layout.root_cluster + 1);
    fat_test_images::PutLe32(image.bytes, info + 508, 0xAA550000);
  }
  return image;
}

// The smallest volumes of each type that are still the type: FAT12 a
// 360 KB floppy, FAT16 just over its least cluster count, FAT32 likewise.
inline fatfs::Bpb SmallBpb(FatType type) {
  switch (type) {
    case FatType::kFat12: return fat_test_images::FloppyBpb(fat_test_images::Format(360));
    case FatType::kFat16: {
      fatfs::Bpb bpb = fat_test_images::Fat16Bpb(4200);
      bpb.sectors_per_cluster = 1;
      bpb.total_sectors_16 = 1 + 2 * bpb.sectors_per_fat_16 + 32 + 4200;
      return bpb;
    }
    case FatType::kFat32: return fat_test_images::Fat32Bpb(65600);
  }
  return {};
}

inline Image BlankOf(FatType type) { return Blank(SmallBpb(type)); }

}  // namespace fat_volume_builder

#endif  // STARTWRIGHT_TESTS_SUPPORT_FAT_VOLUME_BUILDER_H_
