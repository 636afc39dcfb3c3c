#ifndef STARTWRIGHT_HOST_IMAGE_DRIVE_H_
#define STARTWRIGHT_HOST_IMAGE_DRIVE_H_

#include <memory>
#include <string>
#include <vector>

#include "fatfs/fat_volume.h"
#include "host/drive.h"
#include "host/image_file.h"

namespace host {

// A disk image standing for a drive, as an emulator attaches one: its
// files are those of the FAT volume in the image, found by their DOS names.
// Only the root folder is reached; a path into a folder leads nowhere.
class ImageDrive : public Drive {
 public:
  ImageDrive(HostSystem& system, std::string path, std::unique_ptr<HostImageFile> image,
             const fatfs::VolumeLayout& layout, bool writable);

  const std::string& location() const override { return path_; }
  Place Find(const std::vector<std::string>& names, bool exact_last) override;
  bool Inspect(const Place& place, Entry& entry, std::string& reason) override;
  std::optional<File> Open(const Place& place, std::string& reason) override;
  std::optional<File> OpenForUpdate(const Place& place, std::string& reason) override;
  std::optional<File> Create(const Place& place, const Entry& replaced, bool name_first,
                             std::string& reason) override;
  long Read(File file, char* data, std::size_t size, bool interruptible,
            std::string& reason) override;
  long Write(File file, const char* data, std::size_t size, bool interruptible,
             std::string& reason) override;
  dosfs::CommitResult Commit(File file, std::string& reason) override;
  bool Seek(File file, std::uint64_t offset, std::string& reason) override;
  bool Stamp(File file, dosfs::FileStamp& stamp) override;
  dosfs::CommitResult CommitFolder(const Place& place, std::string& reason) override;
  bool Close(File file, std::string& reason) override;
  bool Move(const Place& from, const Place& to, std::string& reason) override;
  bool Remove(const Place& place, std::string& reason) override;
  LockResult Lock(bool wait, std::string& reason) override;
  void Forget() override { volume_.Forget(); }
  bool ReadyForWriting(bool after_cut, std::string& reason) override;
  bool DropTwin(const Place& keep, const Place& drop, std::string& reason) override;
  bool Repair(std::string& reason) override;

  // Whether the volume holds the files DOS starts from; true when that
  // cannot be told.
  bool HoldsSystemFiles();

 private:
  // True when `error` is none; otherwise the reason the user is told.
  bool Succeeded(fatfs::FatError error, std::string& reason) const;
  bool MayWrite(std::string& reason) const;
  bool Located(const Place& place, fatfs::FoundEntry& found, std::string& reason);

  HostSystem& system_;
  std::string path_;
  std::unique_ptr<HostImageFile> image_;
  fatfs::FatVolume volume_;
  bool writable_;
};

}  // namespace host

#endif  // STARTWRIGHT_HOST_IMAGE_DRIVE_H_
