#ifndef STARTWRIGHT_DOSFS_DRIVE_COORDINATION_H_
#define STARTWRIGHT_DOSFS_DRIVE_COORDINATION_H_

#include <string>
#include <string_view>

#include "dosfs/failure.h"

namespace dosfs {

// What a replacement record's owner is, as this platform can tell.
enum class OwnerState {
  kGone,     // it has ended: its record may be finished
  kRunning,  // it still runs here: wait for it
  kForeign,  // another machine or platform: it cannot be told
};

// What DropTwin found.
enum class Twins {
  kDropped,   // the two names were one file's: the second is gone, the file kept
  kNotTwins,  // they are two files (or not both there)
  kUnseen,    // the platform cannot tell which clusters a name holds
};

// What PrepareDrive is to do.
enum class DriveWork {
  // Checks that the structures every write needs are whole: space marked
  // in use that no file holds is damage.
  kCheck,
  // The same, where a run cut short may have left such space, which is
  // then no damage (kRepair frees it).
  kCheckAfterCut,
  // Puts right what a cut can leave in the file system beyond the files
  // themselves (space marked in use that no file holds).
  kRepair,
};

// How invocations of the program share a drive, and what the floppy guard
// needs to know of a drive's entries and file system before it changes
// anything: the coordination around the file services, which only the
// guard uses. Paths are DOS paths, as for the file services.
class DriveCoordination {
 public:
  virtual ~DriveCoordination() = default;

  // Waits until this program alone may change the files of `drive`, for as
  // long as it runs. Returns false where the drive cannot be locked; the
  // program then goes on without.
  virtual bool LockDrive(char drive) = 0;

  // Waits a short while (some 50 ms) for another invocation that changes
  // the files of `drive`. The first wait of a run tells the user, where the
  // platform has a place for it. An interrupt during the wait ends the
  // program, as at any file service.
  virtual void WaitForDrive(char drive) = 0;

  // The lines (each ended by a line feed) that tell this process from every
  // other in a replacement record: empty where the platform runs one
  // program at a time.
  virtual std::string OwnerMark() = 0;
  // What the process a record's non-empty `mark` names is now.
  virtual OwnerState JudgeOwner(std::string_view mark) = 0;

  // Does `work` on the drive that holds `path`. False, with `why` given,
  // where its structures are damaged (so that the run stops before it
  // changes anything) or the repair fails. Most drives know of no such
  // thing.
  virtual bool PrepareDrive(std::string_view path, DriveWork work, Reason& why) = 0;

  // False, with the reason told the user, where more than one entry matches
  // `path` and the drive does not choose among them (entries whose names
  // differ only in case, on a system whose programs take a name for one
  // file), so that the run stops before it changes anything. DOS names
  // match one entry at most.
  virtual bool MatchesOneEntry(std::string_view path) = 0;

  // True when the entry at exactly `path` is a link (a symbolic link, or
  // anything the system would follow to another place). DOS has none.
  virtual bool IsLink(std::string_view path) = 0;

  // Where the entries at exactly `keep` and `drop` are two names of one
  // file, as a rename cut short between writing the new name and removing
  // the old can leave them on a FAT disk, removes the name `drop` without
  // freeing what the file holds.
  virtual Twins DropTwin(std::string_view keep, std::string_view drop) = 0;
};

}  // namespace dosfs

#endif  // STARTWRIGHT_DOSFS_DRIVE_COORDINATION_H_
