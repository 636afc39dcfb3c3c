#ifndef STARTWRIGHT_DOSFS_DOS_FILES_H_
#define STARTWRIGHT_DOSFS_DOS_FILES_H_

#include <cstddef>
#include <string_view>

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

// What the program was doing when something failed, for a host's explanation.
enum class Failure { kOpen, kRead, kWrite, kMemory };

// The sizes that matter for memory, chosen by each platform: a DOS program
// has one 64 KB segment for code, data, heap and stack; a host has plenty.
struct Sizes {
  std::size_t read_buffer = 64 * 1024;  // bytes asked of the device per read
  std::size_t write_block = 64 * 1024;  // complete lines collected before a write
  // Cells (4 bytes each) the word matcher's full transition table may take;
  // 0 means it never builds one and follows the sparse trie instead.
  std::size_t matcher_table_cells = std::size_t{1} << 22;
  // Word lists whose words add up to more bytes than this are not held in
  // memory but read again from the file for every test; 0 means no limit.
  std::size_t word_list_bytes = 0;
  // Word lists held in memory whose words add up to more bytes than this do
  // not get the one-pass matcher (some 25 bytes for each byte of the words)
  // but are kept as plain words, grouped by their first two bytes.
  std::size_t matcher_word_bytes = static_cast<std::size_t>(-1);
  // Memory set aside at the start and given back when an allocation fails,
  // so that the failure can still be reported and the floppy put back.
  std::size_t memory_reserve = 64 * 1024;
};

// Called by a host that is interrupted from outside (a signal, the console
// window closed) at its next safe point, before it ends the program.
class InterruptCleanup {
 public:
  virtual void CleanUpAfterInterrupt() = 0;

 protected:
  ~InterruptCleanup() = default;
};

// The DOS file services the program relies on, and nothing more. Paths are
// DOS paths ("c:\config.sys", "boot.dat"); a name without a drive is looked
// up in the current directory. Names are matched case-insensitively.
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

  // Reads up to `size` bytes. Returns the count read, 0 at the end of the
  // file, or -1 when the device reports an error.
  virtual long Read(Handle handle, char* data, std::size_t size) = 0;

  // Writes the bytes and returns how many the device took. A count below
  // `size` means the write failed (disk full, device error) after that many.
  virtual std::size_t Write(Handle handle, const char* data, std::size_t size) = 0;

  // Makes sure everything written so far is on the device.
  virtual CommitResult Commit(Handle handle) = 0;

  // Releases the handle. Returns false when the close itself failed; the
  // handle is gone either way.
  virtual bool Close(Handle handle) = 0;

  // True when something (a file, a folder, a link) stands at the name.
  virtual bool Exists(std::string_view path) = 0;

  // Gives the entry at `from` the name `to`, which must not exist; a link is
  // moved as a link. Returns false when refused; nothing changes then.
  virtual bool Rename(std::string_view from, std::string_view to) = 0;

  // Removes the entry at `path` (a link itself, never what it leads to).
  // Returns false when refused or when nothing is there.
  virtual bool Remove(std::string_view path) = 0;

  // Waits until this program alone may change the files of `drive`, for as
  // long as it runs. Returns false where the drive cannot be locked; the
  // program then goes on without.
  virtual bool LockDrive(char drive) = 0;

  // Tells the user, where the platform has a place for it (a host's standard
  // error), why the last `what` of `path` failed. The console report has
  // been made already.
  virtual void ExplainFailure(Failure what, std::string_view path) {
    static_cast<void>(what);
    static_cast<void>(path);
  }

  // Names what an interrupted host must call before it ends; nullptr for
  // nothing. Platforms that cannot be interrupted ignore it.
  virtual void SetInterruptCleanup(InterruptCleanup* cleanup) { static_cast<void>(cleanup); }

  // Ends the program with the exit status. Handles still open are left to
  // the host to release.
  [[noreturn]] virtual void Terminate(int status) = 0;

 protected:
  explicit DosFiles(const Sizes& sizes) : sizes_(sizes) {}

 private:
  Sizes sizes_;
};

}  // namespace dosfs

#endif  // STARTWRIGHT_DOSFS_DOS_FILES_H_
