#ifndef STARTWRIGHT_FATFS_FAT_VOLUME_H_
#define STARTWRIGHT_FATFS_FAT_VOLUME_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "fatfs/block_file.h"
#include "fatfs/dir_entry.h"
#include "fatfs/fat_error.h"
#include "fatfs/fat_table.h"
#include "fatfs/root_folder.h"
#include "fatfs/volume_layout.h"

namespace fatfs {

// What stands at a name in the root folder.
struct FoundEntry {
  bool exists = false;
  std::size_t slot = 0;
  ShortEntry entry;
  std::size_t long_name_parts = 0;  // the entries of its long name, just before it
};

// The files of a FAT volume's root folder, as DOS sees them: found by
// their short names, letters in either case. Every change is written in
// an order that leaves the volume one that a checker finds whole at every
// point, but for clusters marked in use that no entry reaches yet (or any
// more) and for copies of the table that differ, which Repair puts right:
//   a new file's entry, committed before any cluster is taken for it, so
//   that clusters no entry reaches are only ever left beside a file that
//   a cut run made;
//   a file's data, then its clusters in every copy of the table, then its
//   entry, with a commit between the steps;
//   a removal empties the entry first, then frees the clusters, then
//   removes the entry;
//   a long name's parts are removed before the entry they name changes,
//   and written after it has its new name.
class FatVolume {
 public:
  using FileId = int;

  FatVolume(BlockFile& file, const VolumeLayout& layout);

  const VolumeLayout& layout() const { return layout_; }

  // `name` is one DOS name; a name DOS could not make is kBadName.
  FatError Find(std::string_view name, FoundEntry& found);
  // Whether the root holds the files a DOS boot disk starts from.
  FatError HoldsSystemFiles(bool& holds);

  // Opens the file whatever its chain: a chain that is not whole, or that
  // another entry shares, fails when read. A chain shared only with the
  // file's twin (below) is whole.
  FatError OpenForReading(const FoundEntry& found, FileId& id);
  // The file at `found` for writing in place, within and past its size.
  FatError OpenForUpdate(const FoundEntry& found, FileId& id);
  // A new empty file at `name`, where nothing stands, with room left
  // before its entry for a long name of `reserved_parts` entries. With
  // `entry_first` the entry is committed before Create returns, so that no
  // cut leaves the file's clusters in use with no entry that names them;
  // where that commit fails the entry is removed again and the error
  // returned. Without, the caller has a record on the disk that names the
  // file, and the entry goes to the disk with the file's data.
  FatError Create(std::string_view name, std::uint8_t attributes, std::size_t reserved_parts,
                  DosTimestamp stamp, FileId& id, bool entry_first = true);
  FatError Read(FileId id, char* data, std::size_t size, std::size_t& count);
  FatError Write(FileId id, const char* data, std::size_t size, std::size_t& count);
  FatError Seek(FileId id, std::uint32_t position);
  // Makes everything written to the file durable, in the order above.
  FatError Commit(FileId id);
  // Writes what the file still holds back (its clusters and entry),
  // without waiting for the device, and forgets the file.
  FatError Close(FileId id);

  // Gives the entry at `slot` the name `name`, where nothing stands. An
  // entry keeps its case, and a long name of its own that lies in its
  // sector (in the same write), so that a file renamed aside and back has
  // them whatever a cut in between left; an entry without a long name,
  // given a name that this volume moved away from an entry earlier, gets
  // that entry's case and long name.
  FatError Rename(std::size_t slot, std::string_view name);
  // Removes the entry at `slot`; the removal itself is committed with the
  // next commit (CommitAll).
  FatError Remove(std::size_t slot);
  // Commits whatever was written and is not yet committed.
  FatError CommitAll();

  // Checks what writing needs (the table's first entry, the root folder,
  // the chains of the root's files and folders, none shared, no two of the
  // root's entries of one name): kDamaged before anything is written when
  // any of it is not whole.
  FatError CheckForWriting();
  // Whether clusters are marked in use (neither free nor bad) that no
  // entry reaches, every folder walked as Repair walks them: kLostClusters
  // where there are, kDamaged where the walk meets a chain that is not
  // whole or that two entries share. Changes nothing.
  FatError FindLostClusters();
  // Twins are two root entries of plain files with the same first cluster
  // and the same size: the two names of one file, as a rename cut short
  // leaves them on a system that adds the new entry before it removes the
  // old one. Two empty files are twins too: the caller knows them for one
  // file from what it wrote.
  // Where the entries at `keep_slot` and `drop_slot` are twins whose chain
  // is whole and met by no other entry, removes the entry at `drop_slot`
  // with its long name, leaves the table as it is, and commits. Otherwise
  // kNotTwins, and nothing is written.
  FatError DropTwin(std::size_t keep_slot, std::size_t drop_slot);
  // After a run was cut short: makes every copy of the table the same as
  // the first, frees clusters marked in use that no entry reaches, and
  // sets the free count of FAT32 right.
  FatError Repair();
  // Drops what was read: another program may have changed the volume.
  void Forget();

 private:
  struct OpenFile {
    std::size_t slot = 0;
    bool writable = false;
    bool entry_changed = false;
    std::uint32_t size = 0;
    std::uint32_t position = 0;
    std::vector<std::uint32_t> chain;  // the clusters the file reads or has written
    FatError damage = FatError::kNone;
  };
  struct NameGroup {
    std::uint8_t case_bits = 0;
    std::vector<EntryBytes> parts;  // in the order they stand before the entry
  };

  // Which other entries of the root meet a chain.
  struct Sharers {
    bool root_folder = false;         // FAT32's root folder itself
    std::vector<std::size_t> slots;  // the root's entries, by slot
  };

  OpenFile* Opened(FileId id);
  bool fat32() const { return layout_.type == FatType::kFat32; }
  std::size_t LongNameParts(std::size_t slot) const;
  FatError FindFreeRun(std::size_t count, std::size_t& first);
  FatError GrowRoot();
  FatError ChainOf(std::uint32_t first, std::uint32_t most, std::vector<std::uint32_t>& chain);
  FatError Allocate(OpenFile& file);
  FatError TrimChain(OpenFile& file);
  FatError WriteBack(OpenFile& file, bool durable);
  FatError WriteTable(bool durable);
  FatError UpdateFreeCount(long change);
  FatError CommitIf(bool durable);
  FatError RemoveParts(std::size_t slot, std::size_t parts, bool with_entry);
  FatError PutParts(std::size_t slot, const NameGroup& group);
  FatError RenameWithOwnName(std::size_t slot, const ShortName& name, const NameGroup& own);
  FatError SyncTableCopies();
  // Looks for clusters marked in use that no entry reaches: kLostClusters
  // at the first, or, with `free_them`, frees each and writes the table.
  FatError LostClusters(bool free_them);
  // Marks every cluster that an entry reaches, in every folder.
  FatError ReachEverything(std::vector<bool>& reached);
  // Whether a cluster whose table entry holds `value` is in use: neither
  // free nor marked bad.
  bool InUse(std::uint32_t value) const { return value != 0 && value != table_.end_mark() - 8; }
  bool Kept(std::size_t slot) const;
  std::size_t EndSlot() const;
  Sharers SharersOf(std::size_t slot, const std::vector<std::uint32_t>& chain);
  bool AreTwins(std::size_t a, std::size_t b) const;
  bool HasDuplicateNames() const;
  // The root's short entries, by slot, up to its end.
  std::vector<std::pair<std::size_t, ShortEntry>> RootEntries() const;
  // Marks the clusters of FAT32's root folder itself.
  FatError ReachRootFolder(std::vector<bool>& reached);
  FatError MarkReachable(std::uint32_t cluster, bool folder, int depth,
                         std::vector<bool>& reached);

  // The image, as every part of the volume writes it: what was written
  // since the last commit is known, so that a commit with nothing to make
  // durable costs nothing.
  class Tracked : public BlockFile {
   public:
    explicit Tracked(BlockFile& file) : file_(file) {}
    std::uint64_t Size() const override { return file_.Size(); }
    bool ReadAt(std::uint64_t offset, char* data, std::size_t size) override {
      return file_.ReadAt(offset, data, size);
    }
    bool WriteAt(std::uint64_t offset, const char* data, std::size_t size) override {
      written = true;
      return file_.WriteAt(offset, data, size);
    }
    bool Commit() override {
      // What a failed commit left is still to be made durable.
      if (!file_.Commit()) return false;
      written = false;
      return true;
    }
    bool written = false;

   private:
    BlockFile& file_;
  };

  Tracked file_;
  const VolumeLayout layout_;
  FatTable table_;
  RootFolder root_;
  std::map<FileId, OpenFile> open_;
  FileId next_id_ = 1;
  std::uint32_t next_free_ = 2;
  long free_count_change_ = 0;  // clusters taken since the FAT32 free count was written
  bool checked_ = false;
  std::map<ShortName, NameGroup> moved_names_;  // by the name they were moved away from
  // The slots Create kept free before a new entry for a long name, by the
  // entry's slot: no later Create takes them.
  std::map<std::size_t, std::size_t> kept_for_;
};

}  // namespace fatfs

#endif  // STARTWRIGHT_FATFS_FAT_VOLUME_H_
