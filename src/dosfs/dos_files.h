#ifndef STARTWRIGHT_DOSFS_DOS_FILES_H_
#define STARTWRIGHT_DOSFS_DOS_FILES_H_

#include <cstddef>
#include <cstdint>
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

// The DOS file services the program relies on, and nothing more. Paths are
// DOS paths ("c:\config.sys", "boot.dat"); a name without a drive is looked
// up in the current directory. Names are matched case-insensitively.
class DosFiles {
 public:
  virtual ~DosFiles() = default;

  // Opens an existing file for reading only. Never creates a file. Returns
  // kNoHandle when the open is refused for any reason (missing file, folder
  // or drive, a folder in place of the file, access denied).
  virtual Handle OpenExisting(std::string_view path) = 0;

  // Opens a file for writing only: an existing file is emptied at once, a
  // missing one is created. Returns kNoHandle when refused; a refused open
  // leaves an existing file unchanged.
  virtual Handle CreateOrEmpty(std::string_view path) = 0;

  // Reads up to `size` bytes. Returns the count read, 0 at the end of the
  // file, or -1 when the device reports an error.
  virtual long Read(Handle handle, char* data, std::size_t size) = 0;

  // Writes the bytes and returns how many the device took. A count below
  // `size` means the write failed (disk full, device error) after that many.
  virtual std::size_t Write(Handle handle, const char* data, std::size_t size) = 0;

  // Cuts the file back to `length` bytes. Returns false when refused.
  virtual bool Truncate(Handle handle, std::uint64_t length) = 0;

  // Makes sure everything written so far is on the device.
  virtual CommitResult Commit(Handle handle) = 0;

  // Releases the handle. Returns false when the close itself failed; the
  // handle is gone either way.
  virtual bool Close(Handle handle) = 0;

  // Ends the program with the exit status. Handles still open are left to
  // the host to release.
  [[noreturn]] virtual void Terminate(int status) = 0;
};

}  // namespace dosfs

#endif  // STARTWRIGHT_DOSFS_DOS_FILES_H_
