#ifndef STARTWRIGHT_DOSFS_DOS_FILES_H_
#define STARTWRIGHT_DOSFS_DOS_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dosfs/far_word_lists.h"
#include "dosfs/sizes.h"

namespace dosfs {

// A handle names an open file, or one of the two console channels that are
// open from the start.
using Handle = int;
inline constexpr Handle kNoHandle = -1;
inline constexpr Handle kStandardInput = 0;
inline constexpr Handle kStandardOutput = 1;

enum class CommitResult {
  kDone,          // the data is on the device
  kNotSupported,  // the file cannot be committed by its nature (a device, a pipe)
  kFailed,        // the device did not take the data
};

// What the program was doing when it failed, for a host's explanation.
enum class Action {
  kOpen,
  kRead,
  kWrite,
  kAllocate,
  kCreate,       // the replacement record cannot be made, read back or cleared
  kNotARecord,   // a file that is not a replacement record stands at the record's name
  kInUse,        // the record names a run of another machine or platform
  kReadBack,     // a file reads back different from what was written
  kRemove,       // a file the program meant to remove is left (not a report)
  kKeepRecord,   // the record stays for the next run: a step or its commit failed
  kTold,         // the program has told the user itself: nothing to add
};

// What DropTwin found.
enum class Twins {
  kDropped,   // the two names were one file's: the second is gone, the file kept
  kNotTwins,  // they are two files (or not both there)
  kUnseen,    // the platform cannot tell which clusters a name holds
};

// What tells one state of a file from another: its size, when it last
// changed and, where the platform can tell, which file it is. Two stamps
// that are equal name the same file unchanged, as far as the platform knows.
struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t modified = 0;     // in the platform's own measure
  std::uint64_t identity[2] = {};  // the platform's file identity; zero where it has none
  bool operator==(const FileStamp&) const = default;
};

// What a replacement record's owner is, as this platform can tell.
enum class OwnerState {
  kGone,     // it has ended: its record may be finished
  kRunning,  // it still runs here: wait for it
  kForeign,  // another machine or platform: it cannot be told
};

// The DOS file services the program relies on, and nothing more. Paths are
// DOS paths ("c:\config.sys", "boot.dat"); a name without a drive is looked
// up in the current directory. Names are matched case-insensitively. None
// of them ends the program: that is the program's own end (program_end.h).
class DosFiles {
 public:
  virtual ~DosFiles() = default;

  const Sizes& sizes() const { return sizes_; }

  // Opens an existing file for reading only. Never creates a file and never
  // waits. Returns kNoHandle when the open is refused for any reason: a
  // missing file, folder or drive, access denied, or anything but a regular
  // file at the name (a folder, a device, a FIFO, a socket).
  virtual Handle OpenExisting(std::string_view path) = 0;

  // Prepares the replacement of `path`: checks that whatever stands at the
  // name itself (not what a link leads to) can be replaced, then creates
  // `temporary`, which must not exist yet, beside it for writing, with the
  // permissions of the file at `path` where there is one. Returns kNoHandle
  // when `path` cannot be replaced (read-only, a folder or device at the
  // name, locked by another program, a write-protected drive) or the
  // temporary cannot be created; nothing is changed then.
  virtual Handle CreateReplacement(std::string_view path, std::string_view temporary) = 0;

  // Opens the existing regular file at exactly `path` for writing in place:
  // its length and bytes stay as they are until written over. Never creates
  // a file and never follows a link. Returns kNoHandle when refused.
  virtual Handle OpenForUpdate(std::string_view path) = 0;

  // Reads up to `size` bytes. Returns the count read, 0 at the end of the
  // file (and at every read after it), or -1 when the device reports an
  // error.
  virtual long Read(Handle handle, char* data, std::size_t size) = 0;

  // Writes the bytes and returns how many the device took. A count below
  // `size` means the write failed (disk full, device error) after that many.
  virtual std::size_t Write(Handle handle, const char* data, std::size_t size) = 0;

  // Makes sure everything written so far is on the device.
  virtual CommitResult Commit(Handle handle) = 0;

  // Releases the handle. Returns false when the close itself failed; the
  // handle is gone either way. The console stays open for the whole run:
  // closing one of its handles changes nothing and succeeds.
  virtual bool Close(Handle handle) = 0;

  // Creates a new empty file at `path`, where nothing may stand in any
  // case, for writing, with the archive attribute. Returns kNoHandle when
  // refused; nothing is changed then.
  virtual Handle CreateNew(std::string_view path) = 0;

  // The stamp of an open file. Returns false where the platform cannot tell;
  // the file then counts as changed every time it is read.
  virtual bool StampOf(Handle handle, FileStamp& stamp) {
    static_cast<void>(handle);
    static_cast<void>(stamp);
    return false;
  }

  // Word lists held beyond the program's own memory, where the platform
  // has such memory; nullptr where it has none.
  virtual FarWordLists* far_word_lists() { return nullptr; }

  // Moves the position of an open file to `offset` bytes from its start:
  // the next Read or Write starts there.
  virtual bool Seek(Handle handle, std::uint32_t offset) = 0;

  // True when something (a file, a folder, a link) stands at the name, in
  // any case.
  virtual bool Exists(std::string_view path) = 0;

  // The name of the entry that `path` leads to, spelled as its drive keeps
  // it (on a host, the host file's own name), or empty when nothing stands
  // there. Where several entries match, it is the one the program uses.
  virtual std::string FoundName(std::string_view path) = 0;

  // False, with the reason told the user, where more than one entry matches
  // `path` and the drive does not choose among them (entries whose names
  // differ only in case, on a system whose programs take a name for one
  // file), so that the run stops before it changes anything. DOS names
  // match one entry at most.
  virtual bool MatchesOneEntry(std::string_view path) {
    static_cast<void>(path);
    return true;
  }

  // True when an entry stands at exactly this name. DOS names ignore case
  // anyway; on a host the last name must be spelled exactly so.
  virtual bool ExistsExactly(std::string_view path) = 0;

  // True when the entry at exactly `path` is a link (a symbolic link, or
  // anything the system would follow to another place). DOS has none.
  virtual bool IsLink(std::string_view path) {
    static_cast<void>(path);
    return false;
  }

  // Where the entries at exactly `keep` and `drop` are two names of one
  // file, as a rename cut short between writing the new name and removing
  // the old can leave them on a FAT disk, removes the name `drop` without
  // freeing what the file holds.
  virtual Twins DropTwin(std::string_view keep, std::string_view drop) {
    static_cast<void>(keep);
    static_cast<void>(drop);
    return Twins::kNotTwins;
  }

  // Gives the entry at exactly `from` the name `to` on the same drive,
  // where nothing may stand at exactly that name; a link is moved as a
  // link. Returns false when refused; nothing changes then.
  virtual bool Rename(std::string_view from, std::string_view to) = 0;

  // Removes the entry at exactly `path` (a link itself, never what it leads
  // to). Returns false when refused or when nothing is there.
  virtual bool Remove(std::string_view path) = 0;

  // Makes sure that the entries created, renamed or removed in the folder
  // that holds `path` are on the device, and that what is read from that
  // drive next comes from the device rather than from what the system
  // remembers of it, where the system can tell the two apart.
  virtual CommitResult CommitFolder(std::string_view path) = 0;

  // Whether the drive that holds `path` can take writes: false, with the
  // reason noted against `path`, where the structures every write needs
  // are damaged, so that the run stops before it changes anything. Space
  // marked in use that no file holds is damage too, unless `after_cut`: a
  // run cut short left it, and RepairDrive frees it. Most drives know of no
  // such thing.
  virtual bool ReadyForWriting(std::string_view path, bool after_cut) {
    (void)path;
    (void)after_cut;
    return true;
  }

  // After a run was cut short, puts right what the cut can leave in the
  // file system of the drive that holds `path` beyond the files themselves
  // (space marked in use that no file holds); false, with the reason noted
  // against `path`, when that fails. Most drives keep nothing of the kind.
  virtual bool RepairDrive(std::string_view path) {
    (void)path;
    return true;
  }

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

  // Tells the user, where the platform has a place for it (a host's standard
  // error), why the last `failed` action on `path` failed. The console
  // report has been made already.
  virtual void ExplainFailure(Action failed, std::string_view path) {
    static_cast<void>(failed);
    static_cast<void>(path);
  }

  // Tells the user one line of the program's own, on standard error where
  // the platform has one.
  virtual void Tell(std::string_view line) { static_cast<void>(line); }

  // Tells the user, where the platform has a place for it, that the old
  // file of `destination` stays at `aside`, why (the last failure on
  // `aside`), and that the next run puts it back.
  virtual void TellStaysAside(std::string_view destination, std::string_view aside) {
    static_cast<void>(destination);
    static_cast<void>(aside);
  }

 protected:
  explicit DosFiles(const Sizes& sizes) : sizes_(sizes) {}

 private:
  Sizes sizes_;
};

}  // namespace dosfs

#endif  // STARTWRIGHT_DOSFS_DOS_FILES_H_
