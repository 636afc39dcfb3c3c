/*
 * Decodes the table, root folder and file contents of a FAT volume straight from an image's bytes,
 * and turns them into values and text that tests can compare. FatEntry reads one table entry,
 * ChainOf follows such entries into a list of clusters, and RootSlotOffsets and ContentsOf use
 * that list to find slots and data. ReadRoot joins these into files, Unclean sets FatVolume's own
 * checks beside a separate look at the bytes, and RoleOf works back from a sector to what owns it.
 * No state is kept between calls. The layout must fit the image, since offsets are not checked
 * against its size.
 */
#include "fat_image_view.h"

#include <cstdio>
#include <cstring>

#include "fatfs/dir_entry.h"
#include "fatfs/fat_volume.h"

namespace fat_image_view {

namespace {

using fatfs::FatType;
using fatfs::VolumeLayout;

// An FSInfo sector holding this value states no count, so Unclean does not compare it with the
// table.
constexpr std::uint32_t kUnknownFreeCount = 0xFFFFFFFF;
// This and kFolder stand in RootFile::contents in place of data, and Show recognises them by their
// text.
constexpr const char* kNotWhole = "<chain not whole>";
constexpr const char* kFolder = "<folder>";

// The highest end mark of each type. ChainOf takes the seven values below it as end marks too.
// FAT32 entries use only 28 bits, hence the leading zero.
std::uint32_t EndMark(FatType type) {
  return type == FatType::kFat12 ? 0xFFF : type == FatType::kFat16 ? 0xFFFF : 0x0FFFFFFF;
}

std::uint32_t FatEntry(const std::vector<char>& image, const VolumeLayout& layout,
                       std::uint32_t copy, std::uint32_t cluster) {
  const char* table = image.data() + layout.fat_offset(copy);
  switch (layout.type) {
    case FatType::kFat12: {
      // FAT12 packs two entries into three bytes, so an entry starts at one and a half times its
      // number. Cluster 4 starts at byte 6 and takes the low 12 bits of the pair; cluster 5 starts
      // at byte 7 and takes the high 12.
      const std::uint32_t pair = fatfs::Get16(table + cluster + cluster / 2);
      return cluster % 2 ? pair >> 4 : pair & 0xFFF;
    }
    case FatType::kFat16: return fatfs::Get16(table + std::uint64_t{cluster} * 2);
    // The top four bits are not part of the cluster number and must be masked off before any
    // comparison.
    case FatType::kFat32: return fatfs::Get32(table + std::uint64_t{cluster} * 4) & 0x0FFFFFFF;
  }
  return 0;
}

// Data clusters are numbered from 2, so a volume of 354 clusters has the numbers 2 to 355.
bool IsCluster(const VolumeLayout& layout, std::uint32_t value) {
  return value >= 2 && value < layout.cluster_count + 2;
}

// The chain from `first`; false where it leaves the volume, loops or meets
// a free cluster before its end mark.
bool ChainOf(const std::vector<char>& image, const VolumeLayout& layout, std::uint32_t first,
             std::vector<std::uint32_t>& chain) {
  chain.clear();
  for (std::uint32_t cluster = first;;) {
    // A chain without repeats holds at most cluster_count clusters, so a longer one must loop;
    // without this limit the walk would not end. On false, `chain` keeps the clusters reached so
    // far, which RootSlotOffsets and RoleOf make use of.
    if (!IsCluster(layout, cluster) || chain.size() > layout.cluster_count) return false;
    chain.push_back(cluster);
    cluster = FatEntry(image, layout, 0, cluster);
    // For FAT12 this accepts 0xFF8 to 0xFFF. A free entry, 0, is no end mark: it goes round again
    // and IsCluster refuses it.
    if (cluster >= EndMark(layout.type) - 7) return true;
  }
}

// Offsets come in folder order, which matters because long-name parts belong to the entry that
// follows them. FAT12 and FAT16 have a root of fixed size in one place; the FAT32 root is a
// cluster chain like a file's.
std::vector<std::uint64_t> RootSlotOffsets(const std::vector<char>& image,
                                           const VolumeLayout& layout) {
  std::vector<std::uint64_t> offsets;
  if (layout.type != FatType::kFat32) {
    for (std::uint32_t slot = 0; slot < layout.root_entries; ++slot) {
      offsets.push_back(layout.root_offset() + slot * 32ull);
    }
    return offsets;
  }
  std::vector<std::uint32_t> chain;
  // The result is left aside on purpose of reading on: a root whose chain breaks still gives the
  // slots of the clusters before the break.
  ChainOf(image, layout, layout.root_cluster, chain);
  for (std::uint32_t cluster : chain) {
    for (std::uint32_t at = 0; at < layout.cluster_bytes(); at += 32) {
      offsets.push_back(layout.cluster_offset(cluster) + at);
    }
  }
  return offsets;
}

// The whole slot must lie inside the image; the offset is not checked here.
fatfs::EntryBytes SlotAt(const std::vector<char>& image, std::uint64_t offset) {
  fatfs::EntryBytes bytes;
  std::memcpy(bytes.data(), image.data() + offset, bytes.size());
  return bytes;
}

// Drops the space padding of the 8 and 3 byte fields: "CONFIG  SYS" becomes "CONFIG.SYS". A name
// without an extension gets no dot.
std::string ShownName(const fatfs::ShortName& name) {
  std::string shown;
  for (int i = 0; i < 8 && name[i] != ' '; ++i) shown += name[i];
  if (name[8] != ' ') shown += '.';
  for (int i = 8; i < 11 && name[i] != ' '; ++i) shown += name[i];
  return shown;
}

// The long name that `parts` (in the order they stand) give the entry
// `name`, or false where they are not one whole long name of it.
bool LongNameOf(const std::vector<fatfs::EntryBytes>& parts, const fatfs::ShortName& name,
                std::string& long_name) {
  // Where the 13 two-byte units of a part lie; the gaps hold the attribute, checksum and cluster
  // fields.
  static constexpr int kCharAt[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  long_name.clear();
  const std::size_t count = parts.size();
  const std::uint8_t checksum = fatfs::LongNameChecksum(name);
  // The last part stands first and carries the 0x40 flag, and the numbers fall to 1. Two parts
  // must therefore open with 0x42 and 0x01. The checksum ties them to this short name, so parts
  // left by another entry are refused.
  for (std::size_t i = 0; i < count; ++i) {
    const auto order = static_cast<unsigned char>(parts[i][0]);
    const std::size_t wanted = count - i;
    if ((order & 0x3F) != wanted || ((order & 0x40) != 0) != (i == 0) ||
        static_cast<std::uint8_t>(parts[i][13]) != checksum) {
      return false;
    }
  }
  // Runs from the last element to the first, because the parts stand in reverse order of the text.
  for (std::size_t i = count; i-- > 0;) {
    for (int at : kCharAt) {
      const std::uint32_t unit = fatfs::Get16(&parts[i][at]);
      // A zero unit ends the name. A name that fills its parts exactly, such as one of 13
      // characters, has none and leaves by the return below.
      if (unit == 0) return true;
      long_name += static_cast<char>(unit & 0xFF);
    }
  }
  return true;
}

std::string ContentsOf(const std::vector<char>& image, const VolumeLayout& layout,
                       const fatfs::ShortEntry& entry) {
  // Tested before the size, because a folder's entry records a size of 0 and would otherwise read
  // as an empty file.
  if (entry.attributes & fatfs::attribute::kFolder) return kFolder;
  if (entry.size == 0) return "";
  std::vector<std::uint32_t> chain;
  // Rounds up to whole clusters: 3000 bytes in clusters of 1024 need 3. The sum is made in 64 bits
  // so that a size near 4 GB does not wrap.
  const std::uint64_t needed = (std::uint64_t{entry.size} + layout.cluster_bytes() - 1) /
                               layout.cluster_bytes();
  if (!ChainOf(image, layout, entry.cluster, chain) || chain.size() < needed) {
    return kNotWhole;
  }
  std::string contents;
  for (std::uint32_t cluster : chain) {
    // The last cluster gives only what the size still asks for: 3000 bytes come as 1024, 1024 and
    // 952. Clusters chained beyond the size are not read.
    const std::size_t part =
        std::min<std::size_t>(layout.cluster_bytes(), entry.size - contents.size());
    contents.append(image.data() + layout.cluster_offset(cluster), part);
    if (contents.size() == entry.size) break;
  }
  return contents;
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string Printable(const std::string& bytes, std::size_t most) {
  std::string text;
  // Bytes from 0x80 up fail the range test whether char is signed or not, so they show as dots.
  for (char c : bytes.substr(0, most)) {
    text += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n")
            : (c >= 0x20 && c < 0x7F) ? std::string(1, c) : std::string(".");
  }
  // The limit counts bytes of the input, not characters of the output, where "\r" takes two.
  return bytes.size() > most ? text + "..." : text;
}

}  // namespace

// Gathers long-name parts until another kind of slot comes. A short entry claims them if
// LongNameOf accepts them; otherwise they count as orphans, and the entry is still listed without
// a long name.
Root ReadRoot(const std::vector<char>& image, const VolumeLayout& layout) {
  Root root;
  const bool fat32 = layout.type == FatType::kFat32;
  std::vector<fatfs::EntryBytes> parts;
  for (std::uint64_t offset : RootSlotOffsets(image, layout)) {
    const fatfs::EntryBytes slot = SlotAt(image, offset);
    const fatfs::SlotKind kind = fatfs::KindOf(slot);
    if (kind == fatfs::SlotKind::kLongNamePart) {
      parts.push_back(slot);
      continue;
    }
    if (kind == fatfs::SlotKind::kShort) {
      const fatfs::ShortEntry entry = fatfs::ReadShortEntry(slot, fat32);
      RootFile file;
      file.name = ShownName(entry.name);
      if (!parts.empty() && !LongNameOf(parts, entry.name, file.long_name)) {
        root.orphan_parts += static_cast<int>(parts.size());
        file.long_name.clear();
      }
      file.attributes = entry.attributes;
      file.case_bits = entry.case_bits;
      // Bytes 20 and 21 are left out because they hold the high half of the first cluster, which
      // is no time stamp. The explicit lengths keep zero bytes.
      file.stamps = std::string(&slot[13], 7) + std::string(&slot[22], 4);
      file.contents = ContentsOf(image, layout, entry);
      // The key is copied before the assignment moves the file. Of two entries with the same short
      // name, the later one stays.
      root.files[file.name] = std::move(file);
    } else {
      root.orphan_parts += static_cast<int>(parts.size());
    }
    parts.clear();
    // Slots after the end slot are not read, whatever they hold.
    if (kind == fatfs::SlotKind::kEnd) break;
  }
  // Counts parts still waiting when the root runs out of slots without an end slot; after an end
  // slot the list is already empty.
  root.orphan_parts += static_cast<int>(parts.size());
  return root;
}

std::string Show(const RootFile& file) {
  // Names as bytes of no meaning (a torn sector's) show as dots.
  std::string text = Printable(file.name, file.name.size());
  if (!file.long_name.empty()) text += " [" + Printable(file.long_name, file.long_name.size()) + "]";
  text += " attr " + Hex(file.attributes, 2) + " case " + Hex(file.case_bits, 2) + " stamps ";
  for (char c : file.stamps) text += Hex(static_cast<unsigned char>(c), 2);
  // The two markers are not file data, so they go without a byte count.
  if (file.contents == kNotWhole || file.contents == kFolder) return text + ": " + file.contents;
  return text + " (" + std::to_string(file.contents.size()) +
         " bytes): " + Printable(file.contents, 60);
}

// Gathers findings rather than stopping at the first, so one damage may yield several, each closed
// by "; ".
std::string Unclean(fatfs::BlockFile& file, const std::vector<char>& image,
                    const VolumeLayout& layout) {
  std::string wrong;
  fatfs::FatVolume volume(file, layout);
  if (volume.CheckForWriting() != fatfs::FatError::kNone) wrong += "CheckForWriting fails; ";
  if (fatfs::FatError error = volume.FindLostClusters(); error != fatfs::FatError::kNone) {
    wrong += error == fatfs::FatError::kLostClusters ? "lost clusters; "
                                                     : "FindLostClusters finds damage; ";
  }
  const std::uint64_t table_bytes = std::uint64_t{layout.sectors_per_fat} * layout.bytes_per_sector;
  for (std::uint32_t copy = 1; copy < layout.fat_count; ++copy) {
    if (std::memcmp(image.data() + layout.fat_offset(0), image.data() + layout.fat_offset(copy),
                    table_bytes) != 0) {
      wrong += "FAT copy " + std::to_string(copy + 1) + " differs from the first; ";
    }
  }
  if (layout.type == FatType::kFat32 && layout.fsinfo_sector != 0) {
    const char* info = image.data() + layout.sector_offset(layout.fsinfo_sector);
    const std::uint32_t kept = fatfs::Get32(info + 488);
    std::uint32_t free = 0;
    for (std::uint32_t cluster = 2; cluster < layout.cluster_count + 2; ++cluster) {
      free += FatEntry(image, layout, 0, cluster) == 0;
    }
    // The signatures come first, because the count means nothing in a sector that is not whole.
    if (fatfs::Get32(info) != 0x41615252 || fatfs::Get32(info + 484) != 0x61417272 ||
        fatfs::Get32(info + 508) != 0xAA550000) {
      wrong += "the FSInfo sector's signatures are not whole; ";
    } else if (kept != kUnknownFreeCount && kept != free) {
      wrong += "the FAT32 free count is " + std::to_string(kept) + ", " + std::to_string(free) +
               " clusters are free; ";
    }
  }
  if (int orphans = ReadRoot(image, layout).orphan_parts; orphans != 0) {
    wrong += std::to_string(orphans) + " long-name parts name no entry; ";
  }
  return wrong;
}

// Tests regions from the front of the volume to the back; each subtraction relies on the earlier
// returns having ruled out smaller sectors.
SectorRole RoleOf(const std::vector<char>& image, const VolumeLayout& layout,
                  std::uint64_t sector) {
  // `sector` counts from the start of the image, `at` from the start of the volume. Without a
  // partition table `first` is 0, and sector 0 is the boot sector.
  const std::uint64_t first = layout.volume_offset / layout.bytes_per_sector;
  if (sector < first) {
    return sector == 0 ? SectorRole{"the partition table", "the partition table"}
                       : SectorRole{"outside the volume", "sector " + std::to_string(sector) +
                                                              " before the volume"};
  }
  const std::uint64_t at = sector - first;
  if (at >= layout.total_sectors) return {"outside the volume", "past the volume"};
  if (at == 0) return {"the boot sector", "the boot sector"};
  // Must come before the reserved sectors, among which the FSInfo sector lies.
  if (layout.type == FatType::kFat32 && at == layout.fsinfo_sector) {
    return {"the FSInfo sector", "the FSInfo sector"};
  }
  if (at < layout.reserved_sectors) {
    return {"a reserved sector", "reserved sector " + std::to_string(at)};
  }
  const std::uint64_t in_tables = at - layout.reserved_sectors;
  // With 2 sectors to a table, in_tables 3 is copy 2, sector 1: copies are counted from 1, sectors
  // from 0.
  if (in_tables < std::uint64_t{layout.fat_count} * layout.sectors_per_fat) {
    const std::string copy = "FAT copy " + std::to_string(in_tables / layout.sectors_per_fat + 1);
    return {copy, copy + ", sector " + std::to_string(in_tables % layout.sectors_per_fat)};
  }
  const std::uint32_t slots_per_sector = layout.bytes_per_sector / 32;
  // The entries of the root folder sector at `offset`, its first slot `first_slot`.
  auto slots = [&](std::uint64_t offset, std::uint64_t first_slot) {
    std::string text = " (slots " + std::to_string(first_slot) + "-" +
                       std::to_string(first_slot + slots_per_sector - 1) + ":";
    int shown = 0;
    for (std::uint32_t i = 0; i < slots_per_sector; ++i) {
      const fatfs::EntryBytes slot = SlotAt(image, offset + i * 32ull);
      const fatfs::SlotKind kind = fatfs::KindOf(slot);
      if (kind == fatfs::SlotKind::kEnd) break;
      if (kind == fatfs::SlotKind::kShort) {
        text += " " + ShownName(fatfs::ReadShortEntry(slot, false).name);
        ++shown;
      } else if (kind == fatfs::SlotKind::kLongNamePart) {
        text += " (long-name part)";
        ++shown;
      }
    }
    return text + (shown == 0 ? " none in use)" : ")");
  };
  const std::uint64_t in_root = in_tables - std::uint64_t{layout.fat_count} * layout.sectors_per_fat;
  if (in_root < layout.root_sectors()) {
    return {"the root folder", "root folder sector " + std::to_string(in_root) +
                                   slots(layout.sector_offset(at), in_root * slots_per_sector)};
  }
  // With 2 sectors to a cluster, the sector 77 into the data area lies in cluster 77 / 2 + 2 = 40.
  const auto cluster =
      static_cast<std::uint32_t>((at - layout.first_data_sector()) / layout.sectors_per_cluster + 2);
  const std::string name = "cluster " + std::to_string(cluster);
  const bool fat32 = layout.type == FatType::kFat32;
  std::vector<std::uint32_t> chain;
  if (fat32 && ChainOf(image, layout, layout.root_cluster, chain)) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
      if (chain[i] != cluster) continue;
      const std::uint64_t offset = layout.sector_offset(at);
      // Slot numbers run on across the root's chain. In clusters of 1024 bytes, the second sector
      // of the second cluster starts at slot 1 * 32 + 16 = 48.
      return {"the root folder",
              name + ": root folder" +
                  slots(offset, i * (layout.cluster_bytes() / 32) +
                                    (offset - layout.cluster_offset(cluster)) / 32)};
    }
  }
  for (std::uint64_t offset : RootSlotOffsets(image, layout)) {
    const fatfs::EntryBytes slot = SlotAt(image, offset);
    if (fatfs::KindOf(slot) == fatfs::SlotKind::kEnd) break;
    if (fatfs::KindOf(slot) != fatfs::SlotKind::kShort) continue;
    const fatfs::ShortEntry entry = fatfs::ReadShortEntry(slot, fat32);
    // A broken chain still credits its file with the clusters before the break. Only the root's
    // own entries are followed.
    ChainOf(image, layout, entry.cluster, chain);
    for (std::uint32_t link : chain) {
      if (link == cluster) return {"a file's data", name + ": data of " + ShownName(entry.name)};
    }
  }
  // Asked after the entries, so a cluster marked free that a file still points to is named as that
  // file's data.
  if (FatEntry(image, layout, 0, cluster) == 0) return {"a free cluster", name + ": free"};
  return {"a lost cluster", name + ": in use, no entry reaches it"};
}

}  // namespace fat_image_view
