#include "fatfs/fat_volume.h"

#include <cstring>

namespace fatfs {

namespace {

// The files that make a disk start DOS: one pair for each family of DOS,
// and the kernel of the free one.
constexpr const char* kSystemFiles[] = {"IO.SYS", "MSDOS.SYS", "IBMBIO.COM", "IBMDOS.COM",
                                        "KERNEL.SYS", "DRBIOS.SYS", "DRBDOS.SYS"};

bool IsFree(const EntryBytes& bytes) {
  SlotKind kind = KindOf(bytes);
  return kind == SlotKind::kEnd || kind == SlotKind::kRemoved;
}

}  // namespace

FatVolume::FatVolume(BlockFile& file, const VolumeLayout& layout)
    : file_(file), layout_(layout), table_(file_, layout_), root_(file_, layout_, table_) {}

FatVolume::OpenFile* FatVolume::Opened(FileId id) {
  auto found = open_.find(id);
  return found == open_.end() ? nullptr : &found->second;
}

FatError FatVolume::Find(std::string_view name, FoundEntry& found) {
  found = {};
  ShortName wanted;
  if (!ToShortName(name, wanted)) return FatError::kBadName;
  if (FatError error = root_.Load(); error != FatError::kNone) return error;
  for (std::size_t slot = 0; slot < root_.size(); ++slot) {
    const SlotKind kind = KindOf(root_.slot(slot));
    if (kind == SlotKind::kEnd) break;
    if (kind != SlotKind::kShort) continue;
    ShortEntry entry = ReadShortEntry(root_.slot(slot), fat32());
    if (!SameShortName(entry.name, wanted)) continue;
    found = {true, slot, entry, LongNameParts(slot)};
    return FatError::kNone;
  }
  return FatError::kNone;
}

FatError FatVolume::HoldsSystemFiles(bool& holds) {
  holds = false;
  for (const char* name : kSystemFiles) {
    FoundEntry found;
    if (FatError error = Find(name, found); error != FatError::kNone) return error;
    if (found.exists && !(found.entry.attributes & attribute::kFolder)) holds = true;
  }
  return FatError::kNone;
}

// The long name parts just before `slot` that belong to it: numbered down
// to 1 towards the entry, the farthest marked as the last, each carrying
// the entry's checksum. Anything else is not the entry's long name.
std::size_t FatVolume::LongNameParts(std::size_t slot) const {
  const std::uint8_t checksum = LongNameChecksum(ReadShortEntry(root_.slot(slot), fat32()).name);
  std::size_t parts = 0;
  while (parts < slot && parts < 20) {
    const EntryBytes& part = root_.slot(slot - parts - 1);
    const auto order = static_cast<unsigned char>(part[0]);
    if (KindOf(part) != SlotKind::kLongNamePart ||
        static_cast<std::uint8_t>(part[13]) != checksum || (order & 0x1F) != parts + 1) {
      return 0;
    }
    ++parts;
    if (order & 0x40) return parts;
  }
  return 0;
}

bool FatVolume::Kept(std::size_t slot) const {
  auto after = kept_for_.upper_bound(slot);
  return after != kept_for_.end() && after->first - after->second <= slot;
}

// The first slot never used: it and every slot after it are free,
// whatever they hold.
std::size_t FatVolume::EndSlot() const {
  for (std::size_t slot = 0; slot < root_.size(); ++slot) {
    if (KindOf(root_.slot(slot)) == SlotKind::kEnd) return slot;
  }
  return root_.size();
}

FatError FatVolume::FindFreeRun(std::size_t count, std::size_t& first) {
  const std::size_t end = EndSlot();
  std::size_t run = 0;
  for (std::size_t slot = 0; slot < root_.size(); ++slot) {
    run = (slot >= end || IsFree(root_.slot(slot))) && !Kept(slot) ? run + 1 : 0;
    if (run == count) {
      first = slot + 1 - count;
      return FatError::kNone;
    }
  }
  return FatError::kRootFull;
}

FatError FatVolume::Create(std::string_view name, std::uint8_t attributes,
                           std::size_t reserved_parts, DosTimestamp stamp, FileId& id,
                           bool entry_first) {
  FoundEntry found;
  if (FatError error = Find(name, found); error != FatError::kNone) return error;
  if (found.exists) return FatError::kNameTaken;
  if (FatError error = CheckForWriting(); error != FatError::kNone) return error;
  std::size_t first = 0;
  // Without room for the long name the file still goes in, without it.
  if (FindFreeRun(reserved_parts + 1, first) != FatError::kNone) {
    reserved_parts = 0;
    if (FindFreeRun(1, first) != FatError::kNone) {
      if (FatError error = GrowRoot(); error != FatError::kNone) return error;
      if (FatError error = FindFreeRun(1, first); error != FatError::kNone) return error;
    }
  }
  const std::size_t slot = first + reserved_parts;
  const std::size_t end = EndSlot();
  // An entry at or past the end moves the end after it, first, so that
  // what stood there never shows as an entry.
  if (slot >= end && slot + 1 < root_.size() && root_.slot(slot + 1) != EntryBytes{}) {
    root_.change(slot + 1) = EntryBytes{};
    if (FatError error = root_.Write(slot + 1, 1); error != FatError::kNone) return error;
  }
  // Slots kept for the long name must not end the folder before the entry.
  for (std::size_t kept = first; kept < slot; ++kept) {
    if (kept >= end) root_.change(kept) = EntryBytes{};
    if (kept >= end || KindOf(root_.slot(kept)) == SlotKind::kEnd) {
      root_.change(kept)[0] = static_cast<char>(kRemovedMark);
    }
  }
  ShortName short_name;
  ToShortName(name, short_name);
  root_.change(slot) = NewShortEntry(short_name, attributes, stamp);
  if (FatError error = root_.Write(first, slot - first + 1); error != FatError::kNone) return error;
  // The entry is on the disk before the file takes a cluster: a cut after
  // the table is written then leaves unreached clusters only beside a file
  // that a later run knows for one a cut run made.
  if (FatError error = CommitIf(entry_first); error != FatError::kNone) {
    root_.change(slot)[0] = static_cast<char>(kRemovedMark);
    root_.Write(slot, 1);  // the commit's failure is what the caller is told
    return error;
  }
  if (reserved_parts > 0) kept_for_[slot] = reserved_parts;
  OpenFile file;
  file.slot = slot;
  file.writable = true;
  id = next_id_++;
  open_[id] = std::move(file);
  return FatError::kNone;
}

// A full FAT32 root folder grows by a cluster, as DOS grows it: cleared
// first, then ended in the table, then linked to the folder's last cluster,
// each on the disk before the next, so that the folder never leads to a
// cluster that is not yet its own.
FatError FatVolume::GrowRoot() {
  if (!fat32()) return FatError::kRootFull;
  std::uint32_t cluster = 0;
  if (FatError error = table_.FindFree(next_free_, cluster); error != FatError::kNone) return error;
  const std::vector<char> cleared(layout_.cluster_bytes(), 0);
  if (!file_.WriteAt(layout_.cluster_offset(cluster), cleared.data(), cleared.size())) {
    return FatError::kIo;
  }
  if (FatError error = CommitIf(true); error != FatError::kNone) return error;
  if (FatError error = table_.Set(cluster, table_.end_mark()); error != FatError::kNone) return error;
  if (FatError error = WriteTable(true); error != FatError::kNone) return error;
  if (FatError error = table_.Set(root_.last_cluster(), cluster); error != FatError::kNone) return error;
  if (FatError error = WriteTable(true); error != FatError::kNone) return error;
  root_.Forget();
  return root_.Load();
}

FatError FatVolume::RemoveParts(std::size_t slot, std::size_t parts, bool with_entry) {
  for (std::size_t part = slot - parts; part < slot; ++part) {
    root_.change(part)[0] = static_cast<char>(kRemovedMark);
  }
  if (with_entry) root_.change(slot)[0] = static_cast<char>(kRemovedMark);
  if (parts == 0) return with_entry ? root_.Write(slot, 1) : FatError::kNone;
  // Parts in the entry's sector go with it in one write; parts before that
  // sector go first, so that no part is ever left without its entry.
  if (!root_.SameSector(slot - parts, slot)) {
    std::size_t before = 0;
    while (!root_.SameSector(slot - parts + before, slot)) ++before;
    if (FatError error = root_.Write(slot - parts, before); error != FatError::kNone) return error;
    parts -= before;
  }
  return root_.Write(slot - parts, parts + (with_entry ? 1 : 0));
}

FatError FatVolume::PutParts(std::size_t slot, const NameGroup& group) {
  const std::size_t parts = group.parts.size();
  kept_for_.erase(slot);
  if (parts == 0 || parts > slot) return FatError::kNone;
  for (std::size_t part = slot - parts; part < slot; ++part) {
    if (!IsFree(root_.slot(part))) return FatError::kNone;  // no room: the short name stays alone
  }
  const std::uint8_t checksum = LongNameChecksum(ReadShortEntry(root_.slot(slot), fat32()).name);
  for (std::size_t i = 0; i < parts; ++i) {
    root_.change(slot - parts + i) = group.parts[i];
    root_.change(slot - parts + i)[13] = static_cast<char>(checksum);
  }
  return root_.Write(slot - parts, parts);
}

FatError FatVolume::Rename(std::size_t slot, std::string_view name) {
  ShortName new_name;
  if (!ToShortName(name, new_name)) return FatError::kBadName;
  FoundEntry taken;
  if (FatError error = Find(name, taken); error != FatError::kNone) return error;
  if (taken.exists) return FatError::kNameTaken;
  if (FatError error = CheckForWriting(); error != FatError::kNone) return error;
  const ShortEntry entry = ReadShortEntry(root_.slot(slot), fat32());
  const std::size_t parts = LongNameParts(slot);
  NameGroup own;
  own.case_bits = entry.case_bits;
  for (std::size_t part = slot - parts; part < slot; ++part) own.parts.push_back(root_.slot(part));
  NameGroup coming;
  if (auto kept = moved_names_.find(new_name); kept != moved_names_.end()) {
    coming = std::move(kept->second);
    moved_names_.erase(kept);
  }
  if (own.case_bits != 0 || !own.parts.empty()) moved_names_[entry.name] = own;
  // An entry keeps a long name of its own where it lies in the entry's
  // sector, so that whatever a cut leaves, a file renamed aside and back has
  // it from the disk.
  if (parts > 0 && root_.SameSector(slot - parts, slot)) {
    return RenameWithOwnName(slot, new_name, own);
  }
  // Otherwise each step is on the disk before the next, so that no long
  // name is ever without its entry, whatever order the device writes in;
  // the entry keeps its own case unless a name comes back with another.
  if (FatError error = RemoveParts(slot, parts, false); error != FatError::kNone) return error;
  if (FatError error = CommitIf(true); error != FatError::kNone) return error;
  const bool comes = coming.case_bits != 0 || !coming.parts.empty();
  SetEntryName(root_.change(slot), new_name, comes ? coming.case_bits : own.case_bits);
  if (FatError error = root_.Write(slot, 1); error != FatError::kNone) return error;
  if (!coming.parts.empty()) {
    if (FatError error = CommitIf(true); error != FatError::kNone) return error;
  }
  if (FatError error = PutParts(slot, coming); error != FatError::kNone) return error;
  return CommitIf(true);
}

// The entry and the parts of its long name lie in one sector: one write
// gives them the new name and the parts the checksum that goes with it.
FatError FatVolume::RenameWithOwnName(std::size_t slot, const ShortName& name,
                                      const NameGroup& own) {
  SetEntryName(root_.change(slot), name, own.case_bits);
  const std::uint8_t checksum = LongNameChecksum(name);
  const std::size_t parts = own.parts.size();
  for (std::size_t part = slot - parts; part < slot; ++part) {
    root_.change(part)[13] = static_cast<char>(checksum);
  }
  if (FatError error = root_.Write(slot - parts, parts + 1); error != FatError::kNone) return error;
  return CommitIf(true);
}

FatError FatVolume::Remove(std::size_t slot) {
  if (FatError error = CheckForWriting(); error != FatError::kNone) return error;
  const ShortEntry entry = ReadShortEntry(root_.slot(slot), fat32());
  std::vector<std::uint32_t> chain;
  // A file still being written knows its clusters, those its entry does
  // not name yet included.
  OpenFile* writing = nullptr;
  for (auto& [id, file] : open_) {
    if (file.writable && file.slot == slot) writing = &file;
  }
  if (writing != nullptr) {
    chain = std::move(writing->chain);
    writing->writable = false;
  } else if (entry.cluster != 0) {
    if (FatError error = ChainOf(entry.cluster, layout_.cluster_count, chain); error != FatError::kNone) {
      return error;
    }
  }
  // A failed commit does not stop the removal half way: the steps after it
  // are what leaves the volume whole.
  FatError commit = FatError::kNone;
  if (!chain.empty()) {
    // Emptied first: a removal cut short then leaves an empty file, which a
    // later run finds and removes, rather than clusters nothing names.
    SetEntryData(root_.change(slot), 0, 0, fat32());
    if (FatError error = root_.Write(slot, 1); error != FatError::kNone) return error;
    commit = CommitIf(true);
    for (std::uint32_t cluster : chain) {
      if (FatError error = table_.Set(cluster, 0); error != FatError::kNone) return error;
    }
    if (FatError error = WriteTable(false); error != FatError::kNone) return error;
    if (FatError error = CommitIf(true); commit == FatError::kNone) commit = error;
  }
  // Clusters freed before, by a removal whose table could not be written,
  // are freed on the disk before the entry that leads a later run to them
  // goes.
  if (FatError error = WriteTable(true); error != FatError::kNone) return error;
  // The removal itself is committed with the next commit: an empty file
  // left by a cut is removed by the next run like any other the run made.
  if (FatError error = RemoveParts(slot, LongNameParts(slot), true); error != FatError::kNone) {
    return error;
  }
  kept_for_.erase(slot);
  return commit;
}

FatError FatVolume::DropTwin(std::size_t keep_slot, std::size_t drop_slot) {
  if (FatError error = root_.Load(); error != FatError::kNone) return error;
  if (!AreTwins(keep_slot, drop_slot)) return FatError::kNotTwins;
  const ShortEntry entry = ReadShortEntry(root_.slot(keep_slot), fat32());
  if (entry.cluster != 0) {
    std::vector<std::uint32_t> chain;
    const FatError error = ChainOf(entry.cluster, layout_.cluster_count, chain);
    if (error == FatError::kDamaged) return FatError::kNotTwins;
    if (error != FatError::kNone) return error;
    const std::uint64_t needed = (std::uint64_t{entry.size} + layout_.cluster_bytes() - 1) /
                                 layout_.cluster_bytes();
    const Sharers sharers = SharersOf(keep_slot, chain);
    if (chain.size() < needed || sharers.root_folder || sharers.slots != std::vector{drop_slot}) {
      return FatError::kNotTwins;
    }
  } else if (entry.size != 0) {
    return FatError::kNotTwins;
  }
  // The chain stays as it is, the kept entry's alone once the other goes.
  if (FatError error = RemoveParts(drop_slot, LongNameParts(drop_slot), true);
      error != FatError::kNone) {
    return error;
  }
  kept_for_.erase(drop_slot);
  return CommitIf(true);
}

FatError FatVolume::CommitIf(bool durable) {
  if (!durable || !file_.written) return FatError::kNone;
  return file_.Commit() ? FatError::kNone : FatError::kIo;
}

FatError FatVolume::CommitAll() { return CommitIf(true); }

void FatVolume::Forget() {
  table_.Forget();
  root_.Forget();
  checked_ = false;
}

}  // namespace fatfs
