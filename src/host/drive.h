#ifndef STARTWRIGHT_HOST_DRIVE_H_
#define STARTWRIGHT_HOST_DRIVE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "dosfs/dos_files.h"
#include "host/host_system.h"

namespace host {

// Where the names of a DOS path lead on a drive.
struct Place {
  enum class Status {
    kExists,    // something stands at the last name (links not followed)
    kAbsent,    // the folder is there, the last name is not
    kNoFolder,  // a folder on the way is missing or is not a folder
  };
  Status status = Status::kNoFolder;
  // The entry as the user is shown it: the names found, then the rest as
  // the program spells them.
  std::string host_path;
  // Other entries whose names differ from the last name only in case.
  std::vector<std::string> also_matching;
  // Where the drive keeps the entry, for the drive's own use: for a folder
  // drive, the host folder that holds the last name, and that name.
  std::string folder;
  std::string name;
};

// The drive's own name for an open file: the system's handle where the
// drive is a host folder, the FAT volume's number of the file where it is a
// disk image. A drive takes back only the kind it gives out; the other kind
// names no open file there, so that a file handed to the wrong drive is
// refused, never taken for another open file. It converts from and to
// nothing but a SystemHandle: a file number never passes for a handle.
class DriveFile {
 public:
  // The volume's numbers of its files, from 1 on.
  using VolumeFileId = int;

  // No open file of either kind.
  DriveFile() : DriveFile(SystemHandle{-1}) {}
  // A folder drive's file (the shared host code keeps the console's
  // handles as such files too).
  DriveFile(SystemHandle handle) : value_(handle), in_volume_(false) {}
  template <typename Other>
  DriveFile(Other) = delete;
  // An image drive's file.
  static DriveFile InVolume(VolumeFileId id) {
    DriveFile file(SystemHandle{id});
    file.in_volume_ = true;
    return file;
  }

  // The system's handle; for a volume's file, -1, which no open file has.
  SystemHandle system_handle() const { return in_volume_ ? -1 : value_; }
  // The volume's number of the file; for a system's handle, 0, which no
  // open file has.
  VolumeFileId volume_file() const {
    return in_volume_ ? static_cast<VolumeFileId>(value_) : 0;
  }

 private:
  SystemHandle value_;
  bool in_volume_;
};

static_assert(!std::is_convertible_v<DriveFile::VolumeFileId, DriveFile> &&
                  !std::is_convertible_v<DriveFile, DriveFile::VolumeFileId>,
              "a volume's file number never passes for a system handle");

// One drive of the host program, behind the DOS file services that the
// shared host code gives the program: a host folder, or a disk image that
// holds a FAT volume. Every drive kind plugs in here, with the same
// promises; HostFiles keeps the protocol (interrupts, the checks of a
// replacement, reasons and their lines). Calls that fail say why in
// `reason`.
class Drive {
 public:
  // The drive's own name for an open file.
  using File = DriveFile;

  virtual ~Drive() = default;

  // Where the drive is on the host, as the user gave it.
  virtual const std::string& location() const = 0;

  // Where `names`, the names of a path after its drive, lead. A name is
  // looked up as DOS looks it up, without regard to case; with
  // `exact_last`, the last name only where it is spelled exactly so.
  virtual Place Find(const std::vector<std::string>& names, bool exact_last) = 0;

  // What stands at a place that is to be replaced.
  virtual bool Inspect(const Place& place, Entry& entry, std::string& reason) = 0;
  // Opens the regular file at `place` for reading.
  virtual std::optional<File> Open(const Place& place, std::string& reason) = 0;
  // Opens the regular file at `place` itself (never what a link leads to)
  // for writing in place.
  virtual std::optional<File> OpenForUpdate(const Place& place, std::string& reason) = 0;
  // Creates a new file at `place`, where nothing stands, taking over what
  // a new file takes from `replaced`. With `name_first`, the new name is on
  // the device before the file takes any space, where a cut could otherwise
  // leave space taken that no name explains; without, the caller's record
  // names the file already.
  virtual std::optional<File> Create(const Place& place, const Entry& replaced, bool name_first,
                                     std::string& reason) = 0;
  // The stamp of a file Open opened; false where the drive cannot tell.
  virtual bool Stamp(File file, dosfs::FileStamp& stamp) = 0;
  virtual long Read(File file, char* data, std::size_t size, bool interruptible,
                    std::string& reason) = 0;
  virtual long Write(File file, const char* data, std::size_t size, bool interruptible,
                     std::string& reason) = 0;
  virtual dosfs::CommitResult Commit(File file, std::string& reason) = 0;
  virtual bool Seek(File file, std::uint64_t offset, std::string& reason) = 0;
  // Commits the entries of the folder that holds `place`.
  virtual dosfs::CommitResult CommitFolder(const Place& place, std::string& reason) = 0;
  virtual bool Close(File file, std::string& reason) = 0;
  // Moves the entry at `from` to `to`, where nothing stands.
  virtual bool Move(const Place& from, const Place& to, std::string& reason) = 0;
  // Removes the entry at `place`, which stands there.
  virtual bool Remove(const Place& place, std::string& reason) = 0;
  // Locks the drive for this process, as HostSystem::Lock does.
  virtual LockResult Lock(bool wait, std::string& reason) = 0;
  // Forgets what the drive remembers of its entries: another program may
  // have changed them.
  virtual void Forget() = 0;
  // Whether the drive's file system can take writes; a folder drive's
  // always can, as far as the program can tell before it writes. Space
  // marked in use that no file holds counts as damage unless `after_cut`.
  virtual bool ReadyForWriting(bool after_cut, std::string& reason) {
    (void)after_cut;
    (void)reason;
    return true;
  }
  // Where the entries at `keep` and `drop` are two names of one file (a
  // rename cut short on a FAT disk), removes `drop`'s name and keeps the
  // file. False where they are not; `reason` then says why where the drive
  // could not tell. A folder drive's names are never such twins.
  virtual bool DropTwin(const Place& keep, const Place& drop, std::string& reason) {
    (void)keep;
    (void)drop;
    (void)reason;
    return false;
  }
  // Puts right what a run cut short can leave in the drive's file system
  // beyond its files; a folder drive has nothing of the kind.
  virtual bool Repair(std::string& reason) {
    (void)reason;
    return true;
  }
};

}  // namespace host

#endif  // STARTWRIGHT_HOST_DRIVE_H_
