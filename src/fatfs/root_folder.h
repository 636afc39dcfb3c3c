#ifndef STARTWRIGHT_FATFS_ROOT_FOLDER_H_
#define STARTWRIGHT_FATFS_ROOT_FOLDER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fatfs/block_file.h"
#include "fatfs/dir_entry.h"
#include "fatfs/fat_error.h"
#include "fatfs/fat_table.h"
#include "fatfs/volume_layout.h"

namespace fatfs {

// The entries of a volume's root folder: the fixed region of FAT12 and
// FAT16, or the cluster chain of FAT32's. Read whole at the first use (a
// root folder holds at most 65,536 entries) and kept until forgotten;
// changes are written straight through, slot by slot.
class RootFolder {
 public:
  RootFolder(BlockFile& file, const VolumeLayout& layout, FatTable& table);

  FatError Load();
  std::size_t size() const { return slots_.size(); }
  const EntryBytes& slot(std::size_t index) const { return slots_[index]; }
  EntryBytes& change(std::size_t index) { return slots_[index]; }
  // Writes slots `first` to `first + count - 1` as they now stand here.
  FatError Write(std::size_t first, std::size_t count);
  // Whether two slots lie in the same sector, so that one write changes both.
  bool SameSector(std::size_t a, std::size_t b) const;
  void Forget() { loaded_ = false; }
  // FAT32: the folder's last cluster.
  std::uint32_t last_cluster() const { return clusters_.back(); }

 private:
  std::uint64_t OffsetOf(std::size_t index) const;
  FatError LoadChain();

  BlockFile& file_;
  const VolumeLayout layout_;
  FatTable& table_;
  bool loaded_ = false;
  std::vector<EntryBytes> slots_;
  std::vector<std::uint32_t> clusters_;  // FAT32: the folder's clusters in order
};

}  // namespace fatfs

#endif  // STARTWRIGHT_FATFS_ROOT_FOLDER_H_
