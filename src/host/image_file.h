#ifndef STARTWRIGHT_HOST_IMAGE_FILE_H_
#define STARTWRIGHT_HOST_IMAGE_FILE_H_

#include <string>

#include "fatfs/block_file.h"
#include "host/host_system.h"

namespace host {

// A disk image the host has opened, as the FAT code reads and writes it.
// The system's reason for the last failure is kept for the user's line.
class HostImageFile : public fatfs::BlockFile {
 public:
  HostImageFile(HostSystem& system, ImageFile image) : system_(system), image_(image) {}
  ~HostImageFile() override;
  HostImageFile(const HostImageFile&) = delete;
  HostImageFile& operator=(const HostImageFile&) = delete;

  std::uint64_t Size() const override { return image_.size; }
  bool ReadAt(std::uint64_t offset, char* data, std::size_t size) override;
  bool WriteAt(std::uint64_t offset, const char* data, std::size_t size) override;
  bool Commit() override;

  const std::string& failure() const { return failure_; }

 private:
  HostSystem& system_;
  ImageFile image_;
  std::string failure_;
};

}  // namespace host

#endif  // STARTWRIGHT_HOST_IMAGE_FILE_H_
