#ifndef STARTWRIGHT_FATFS_FAT_TABLE_H_
#define STARTWRIGHT_FATFS_FAT_TABLE_H_

#include <cstdint>
#include <map>
#include <vector>

#include "fatfs/block_file.h"
#include "fatfs/fat_error.h"
#include "fatfs/volume_layout.h"

namespace fatfs {

// The file allocation table of a volume, read a sector at a time as the
// clusters asked for need it, so that a large volume is never read whole.
// Changes stay here until Flush writes them to every copy of the table,
// the first copy first.
class FatTable {
 public:
  FatTable(BlockFile& file, const VolumeLayout& layout);

  // What the table holds for `cluster`, which must be a data cluster.
  FatError Get(std::uint32_t cluster, std::uint32_t& value);
  FatError Set(std::uint32_t cluster, std::uint32_t value);
  // The value of the table's first entry, which repeats the media byte.
  FatError First(std::uint32_t& value);

  bool IsDataCluster(std::uint32_t value) const {
    return value >= 2 && value <= layout_.cluster_count + 1;
  }
  bool IsEnd(std::uint32_t value) const { return value >= end_from_; }
  std::uint32_t end_mark() const { return end_mark_; }

  // The next free cluster from `from` on, wrapping round once; 0 when none.
  FatError FindFree(std::uint32_t from, std::uint32_t& found);

  bool changed() const { return dirty_count_ > 0; }
  // How many clusters the unwritten changes take (positive) or give back.
  long allocation_change() const { return allocation_change_; }
  FatError Flush();
  // Drops what was read, so that the next reads see the image as it is.
  void Forget();

 private:
  struct Sector {
    std::vector<char> bytes;
    bool dirty = false;
  };
  FatError Load(std::uint32_t sector, Sector*& loaded);
  FatError ByteAt(std::uint64_t offset, unsigned char*& byte, bool for_change);
  void TrimCache();

  BlockFile& file_;
  const VolumeLayout layout_;
  std::uint32_t end_from_;
  std::uint32_t end_mark_;
  std::map<std::uint32_t, Sector> sectors_;  // of the first copy, by sector within it
  int dirty_count_ = 0;
  long allocation_change_ = 0;
};

}  // namespace fatfs

#endif  // STARTWRIGHT_FATFS_FAT_TABLE_H_
