#ifndef STARTWRIGHT_FATFS_BLOCK_FILE_H_
#define STARTWRIGHT_FATFS_BLOCK_FILE_H_

#include <cstddef>
#include <cstdint>

namespace fatfs {

// The bytes of a disk image, as the platform gives them: a file or a device
// read and written at an offset. Everything the FAT code asks of the
// platform goes through here, so that the code itself knows no system.
class BlockFile {
 public:
  virtual ~BlockFile() = default;

  // The image's size in bytes.
  virtual std::uint64_t Size() const = 0;
  // Reads exactly `size` bytes at `offset`; false when they cannot all be
  // read (a failure, or the end of the image).
  virtual bool ReadAt(std::uint64_t offset, char* data, std::size_t size) = 0;
  // Writes exactly `size` bytes at `offset`; false when they cannot all be
  // written.
  virtual bool WriteAt(std::uint64_t offset, const char* data, std::size_t size) = 0;
  // Makes what was written so far durable before anything written later.
  virtual bool Commit() = 0;
};

}  // namespace fatfs

#endif  // STARTWRIGHT_FATFS_BLOCK_FILE_H_
