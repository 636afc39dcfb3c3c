#ifndef STARTWRIGHT_HOST_FOLDER_DRIVE_H_
#define STARTWRIGHT_HOST_FOLDER_DRIVE_H_

#include <string>
#include <vector>

#include "host/drive.h"
#include "host/folder_listings.h"
#include "host/host_system.h"

namespace host {

// A host folder standing for a drive, as DOS emulators mount one: its files
// are the host's files, found by their DOS names without regard to case.
// Each folder is listed once; the drive keeps the listing up to date with
// what it creates, moves and removes itself.
class FolderDrive : public Drive {
 public:
  FolderDrive(HostSystem& system, std::string folder);

  const std::string& location() const override { return folder_; }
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
  // Two names of one file are hard links, as a rename made of a link and a
  // removal leaves them when it is cut between the two.
  bool DropTwin(const Place& keep, const Place& drop, std::string& reason) override;
  void Forget() override { listings_.Forget(); }

 private:
  HostSystem& system_;
  std::string folder_;
  FolderListings listings_;
};

}  // namespace host

#endif  // STARTWRIGHT_HOST_FOLDER_DRIVE_H_
