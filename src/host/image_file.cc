#include "host/image_file.h"

namespace host {

HostImageFile::~HostImageFile() {
  std::string ignored;
  system_.Close(image_.handle, ignored);
}

bool HostImageFile::ReadAt(std::uint64_t offset, char* data, std::size_t size) {
  if (offset > image_.size || size > image_.size - offset) {
    failure_ = "the image ends early";
    return false;
  }
  return system_.ReadAt(image_.handle, offset, data, size, failure_);
}

bool HostImageFile::WriteAt(std::uint64_t offset, const char* data, std::size_t size) {
  // An image never grows: what lies past its end is no part of the disk.
  if (offset > image_.size || size > image_.size - offset) {
    failure_ = "the image ends early";
    return false;
  }
  return system_.WriteAt(image_.handle, offset, data, size, failure_);
}

bool HostImageFile::Commit() {
  // A file system that cannot commit (a read-only one) keeps the order of
  // the writes all the same.
  return system_.Commit(image_.handle, failure_) != dosfs::CommitResult::kFailed;
}

}  // namespace host
