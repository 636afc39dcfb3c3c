#ifndef STARTWRIGHT_DOSFS_DOS_FILES_H_
#define STARTWRIGHT_DOSFS_DOS_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dosfs/failure.h"
#include "dosfs/platform.h"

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

// What tells one state of a file from another: its size, when it last
// changed and, where the platform can tell, which file it is. Two stamps
// that are equal name the same file unchanged, as far as the platform knows.
struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t modified = 0;     // in the platform's own measure
  std::uint64_t identity[2] = {};  // the platform's file identity; zero where it has none
  bool operator==(const FileStamp&) const = default;
};

// The DOS file services the program relies on, and nothing more. Paths are
// DOS paths ("c:\config.sys", "boot.dat"); a name without a drive is looked
// up in the current directory. Names are matched case-insensitively. None
// of them ends the program: that is the program's own end (program_end.h).
// A call that is refused gives the platform's reason to TakeReason.
class DosFiles {
 public:
  virtual ~DosFiles() = default;

  // The platform the services run on.
  const Platform& platform() const { return platform_; }

  // The reason the platform gave for the last refused call, handed over
  // once: a caller who tells of the refusal takes it right after the call,
  // before any other.
  Reason TakeReason() {
    Reason taken = static_cast<Reason&&>(reason_);
    reason_ = {};
    return taken;
  }
  // The failed `action` on `path`, with the reason of the call just refused.
  Failure TakeFailure(Action action, std::string_view path) { return {action, path, TakeReason()}; }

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


  // True when an entry stands at exactly this name. DOS names ignore case
  // anyway; on a host the last name must be spelled exactly so.
  virtual bool ExistsExactly(std::string_view path) = 0;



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

 protected:
  explicit DosFiles(const Platform& platform) : platform_(platform) {}

  // What a refused call gives TakeReason.
  void SetReason(Reason reason) { reason_ = static_cast<Reason&&>(reason); }

 private:
  Platform platform_;
  Reason reason_;
};

}  // namespace dosfs

#endif  // STARTWRIGHT_DOSFS_DOS_FILES_H_
