#ifndef STARTWRIGHT_HOST_HOST_SYSTEM_H_
#define STARTWRIGHT_HOST_HOST_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dosfs/dos_files.h"
#include "dosfs/program_end.h"

namespace host {

// A handle of the host's own: a file descriptor, or a Windows handle.
using SystemHandle = std::intptr_t;

// What a call that may wait returns when an interrupt came first.
inline constexpr long kInterrupted = -2;

// The program's own reason for refusing what is not a regular file.
inline constexpr std::string_view kNotARegularFile = "not a regular file";

// What a new file takes over from the file it replaces, in the terms of the
// system that found it: the permission bits of a POSIX mode, the Windows
// attributes a new file keeps, or the hidden and system bits of a FAT
// entry. A drive of another kind takes none of it.
struct PosixMode {
  std::uint32_t bits = 0;
  bool operator==(const PosixMode&) const = default;
};
struct WindowsAttributes {
  std::uint32_t bits = 0;
  bool operator==(const WindowsAttributes&) const = default;
};
struct FatAttributes {
  std::uint8_t bits = 0;
  bool operator==(const FatAttributes&) const = default;
};
using KeptMode = std::variant<std::monostate, PosixMode, WindowsAttributes, FatAttributes>;

// What stands at a name that is to be replaced, as far as that matters.
struct Entry {
  enum class Kind {
    kNothing,
    kFile,    // a regular file
    kLink,    // a link of any kind: replaced as an entry, whatever it leads to
    kFolder,
    kOther,   // a device, a FIFO, a socket
  };
  Kind kind = Kind::kNothing;
  bool read_only = false;
  // What the new file takes over from a file it replaces: its permissions
  // and owner on POSIX, its attributes on Windows and in a disk image.
  KeptMode kept_mode;
  std::int64_t owner = -1;
  std::int64_t group = -1;
  // In a disk image: the entries of the file's long name.
  std::size_t long_name_parts = 0;
};

// The local date and time, as a new file in a disk image is stamped.
struct LocalTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// What tells one file or folder from every other on the machine.
struct Identity {
  bool folder = false;
  std::uint64_t device = 0;
  std::uint64_t index = 0;
};

// What tells one process from every other that ever ran: on its platform
// and host, its process id and what tells that process from others that had
// the same id (the boot it runs in, and when it started).
struct ProcessMark {
  std::string platform;  // "linux", "posix" or "windows"
  std::string host;      // the host name
  std::string boot;      // what names this boot of the host, where the host tells it
  std::uint64_t pid = 0;
  std::string start;     // when the process started, in the platform's own terms
};

// A disk image the host has opened.
struct ImageFile {
  SystemHandle handle = 0;
  std::uint64_t size = 0;
  bool block_device = false;
};

// Why a disk image could not be opened, where the program tells the user
// itself.
enum class ImageRefusal {
  kFailed,     // the system's reason says why
  kInUse,      // another program holds it for writing
  kNoMedium,   // a drive with no disk in it
};

enum class LockResult {
  kLocked,  // this process holds the lock until it ends
  kHeld,    // another program holds it
  kFailed,  // it cannot be locked here
};

// The ways a system refuses that the shared host code decides itself, so
// that it can give the system's own words for them.
enum class Trouble {
  kNoSuchFile,  // nothing stands at the name
  kNoFolder,    // a folder on the way is missing or is not a folder
  kNameTaken,   // something stands at the name already
  kNoRoom,      // the device took none of the bytes written
  kOtherDrive,  // a rename from one drive to another
};

// Everything the host program asks of its operating system: the system
// calls, and nothing of the program's protocol, which the shared host code
// keeps (host_files.h). Each call that fails says why in `reason`, in the
// system's own words. Paths are host paths, of any length, in UTF-8.
class HostSystem : public dosfs::ProcessExit {
 public:
  virtual ~HostSystem() = default;

  // Paths as text.
  virtual std::string JoinPath(const std::string& folder, const std::string& name) const = 0;
  // The folder that holds `path`'s last name.
  virtual std::string FolderOf(const std::string& path) const = 0;
  // `path` as the file calls resolve it, so that checking a folder and
  // using it agree on what it names.
  virtual std::string ResolvePath(const std::string& path) const = 0;
  // Whether `path`, as the user gave it, names a device wherever it stands
  // (on Windows, a last name such as CON or LPT1.TXT), not a file or folder.
  virtual bool NamesDevice(const std::string& path) const = 0;
  // Whether a name that matches several entries, which differ only in case,
  // is refused rather than one of them chosen: Windows programs take a
  // name for one file, and cannot tell which of such entries they get.
  virtual bool RefusesCaseTwins() const { return false; }
  // Whether "/?" asks for help, as it does of every Windows program.
  virtual bool TakesSlashHelp() const { return false; }
  // The full path of the running program's file, or empty where it cannot
  // be told; `argv0` is what the program was started as.
  virtual std::string RunningProgramPath(const char* argv0) const = 0;

  // What a path names, links followed: nothing when nothing can be
  // identified there.
  virtual std::optional<Identity> Identify(const std::string& path) = 0;
  // True when something is there at `path` (links followed).
  virtual bool PathExists(const std::string& path) = 0;
  // The names of the entries of `folder` ("." and ".." left out), in the
  // order the host lists them; nothing when it is not a folder that can be
  // read.
  virtual std::optional<std::vector<std::string>> ListFolder(const std::string& folder) = 0;
  // What stands at `path` itself (a link is not followed). False when the
  // system refuses to tell, or refuses the deletion that replacing the
  // entry takes (a file held open by another program, a write-protected
  // drive).
  virtual bool Inspect(const std::string& path, Entry& entry, std::string& reason) = 0;

  // Opens an existing regular file for reading, without waiting; anything
  // else at the name is refused with kNotARegularFile.
  virtual std::optional<SystemHandle> OpenForReading(const std::string& path,
                                                     std::string& reason) = 0;
  // Opens the existing regular file at `path` itself for writing in place,
  // its length and bytes as they are; a link at the name is refused, not
  // followed.
  virtual std::optional<SystemHandle> OpenForUpdate(const std::string& path,
                                                    std::string& reason) = 0;
  // Creates `path`, which must not exist, for writing, with what the new
  // file takes over from `replaced`.
  virtual std::optional<SystemHandle> CreateExclusively(const std::string& path,
                                                        const Entry& replaced,
                                                        std::string& reason) = 0;
  // The stamp of a file OpenForReading opened, as it stood at the open;
  // false where it cannot be told.
  virtual bool Stamp(SystemHandle handle, dosfs::FileStamp& stamp) = 0;
  // The console's handles.
  virtual SystemHandle StandardInput() = 0;
  virtual SystemHandle StandardOutput() = 0;
  // Read and write move some of the bytes and return how many: 0 is the end
  // of the input, or a write the device took none of; -1 is a failure.
  // Where the handle can keep the caller waiting (a console, a pipe), they
  // wait; with `interruptible`, an interrupt ends the wait with
  // kInterrupted, and the call may then be made again with the same bytes.
  virtual long Read(SystemHandle handle, char* data, std::size_t size, bool interruptible,
                    std::string& reason) = 0;
  virtual long Write(SystemHandle handle, const char* data, std::size_t size, bool interruptible,
                     std::string& reason) = 0;
  virtual dosfs::CommitResult Commit(SystemHandle handle, std::string& reason) = 0;
  // Moves the position of an open file to `offset` bytes from its start.
  virtual bool Seek(SystemHandle handle, std::uint64_t offset, std::string& reason) = 0;
  // Makes sure that the entries created, renamed or removed in `folder`
  // are on the device; kNotSupported where the folder cannot be committed.
  virtual dosfs::CommitResult CommitFolder(const std::string& folder, std::string& reason) = 0;
  // The handle is released even when the close fails.
  virtual bool Close(SystemHandle handle, std::string& reason) = 0;
  // Gives `from` the name `to`, never replacing what stands at `to`; a link
  // is moved as a link.
  virtual bool Rename(const std::string& from, const std::string& to, std::string& reason) = 0;
  // Removes the entry itself, a link included, never what it leads to.
  virtual bool Remove(const std::string& path, std::string& reason) = 0;
  // Opens the disk image at `path`, a regular file or (on POSIX) a block
  // device, and tells its size (for a device, the device's own). With
  // `writable`, for reading and writing, and refused with kInUse where
  // another program has it open for writing or holds a lock on it (or, for
  // a device, has it mounted); else for reading only, shared with others.
  // A drive without a medium is refused with kNoMedium.
  virtual std::optional<ImageFile> OpenImage(const std::string& path, bool writable,
                                             ImageRefusal& refusal, std::string& reason) = 0;
  // Read or write exactly `size` bytes at `offset` of an open image; false
  // when not all of them could be moved.
  virtual bool ReadAt(SystemHandle handle, std::uint64_t offset, char* data, std::size_t size,
                      std::string& reason) = 0;
  virtual bool WriteAt(SystemHandle handle, std::uint64_t offset, const char* data,
                       std::size_t size, std::string& reason) = 0;
  // Locks `path` (a folder or a file) for this process until it ends.
  // Without `wait` it only tries; with it, it also waits a while, until the
  // lock is free or an interrupt comes. kFailed says why in `reason`.
  virtual LockResult Lock(const std::string& path, bool wait, std::string& reason) = 0;

  virtual std::string ReasonFor(Trouble trouble) const = 0;

  virtual LocalTime Now() = 0;

  // This process, as a replacement record names its owner.
  virtual ProcessMark ThisProcess() = 0;
  // Whether the process that `mark` names, of this platform, host and boot,
  // still runs.
  virtual bool StillRuns(const ProcessMark& mark) = 0;
  // Sleeps for `milliseconds`, or less when an interrupt comes.
  virtual void Pause(int milliseconds) = 0;

  // Writes one line, and a line break, on standard error.
  virtual void WriteErrorLine(const std::string& line) = 0;
  // Writes a text meant for the user (help, version) on standard output,
  // its line breaks those of the platform's text (CR LF on Windows); false
  // when it could not be written.
  virtual bool WriteStandardOutput(const std::string& text) = 0;

  // From here on, interrupts from outside (signals, console events) never
  // end the program where it stands: they are noted, and acted on at its
  // next file service.
  virtual void CatchInterrupts() = 0;
  virtual bool InterruptPending() = 0;
  // Ends the process as an interrupt ends it (by the signal, or with the
  // status Windows gives such an end). Exit ends it so too where an
  // interrupt came and was not acted on.
  [[noreturn]] virtual void ExitAfterInterrupt() = 0;
};

// This host's system, made at the first call and kept for the whole run;
// each host platform provides it.
HostSystem& DefaultSystem();

}  // namespace host

#endif  // STARTWRIGHT_HOST_HOST_SYSTEM_H_
