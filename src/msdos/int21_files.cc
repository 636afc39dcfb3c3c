#include "msdos/int21_files.h"

#include <cstdint>

#include "msdos/dos_far_word_lists.h"
#include "msdos/dos_name.h"
#include "msdos/file_position.h"
#include "msdos/found_name.h"
#include "msdos/int21.h"
#include "msdos/room_check.h"
#include "msdos/runtime/exit_to_dos.h"
#include "msdos/timer_ticks.h"

namespace msdos {

namespace {

using dosfs::Handle;
using dosfs::kNoHandle;

constexpr std::uint16_t kReadOnly = 0x01;
constexpr std::uint16_t kHidden = 0x02;
constexpr std::uint16_t kSystem = 0x04;
constexpr std::uint16_t kVolumeLabel = 0x08;
constexpr std::uint16_t kDirectory = 0x10;
constexpr std::uint16_t kArchive = 0x20;
constexpr std::uint16_t kCharacterDevice = 0x80;  // in the device information word

constexpr std::uint16_t kOpenForReading = 0x3d00;
constexpr std::uint16_t kOpenForWriting = 0x3d01;

// Never more than this in one read or write, so that the count fits a
// register and no buffer wraps the segment.
constexpr std::size_t kLargestTransfer = 0x8000;

// The attributes of whatever stands at the name; false when nothing does.
bool GetAttributes(const DosName& name, std::uint16_t& attributes) {
  Registers call;
  call.ax = 0x4300;
  call.dx = name.offset();
  if (!CallDos(call)) return false;
  attributes = call.cx;
  return true;
}

Handle Open(const DosName& name, std::uint16_t function) {
  Registers call;
  call.ax = function;
  call.dx = name.offset();
  return CallDos(call) ? static_cast<Handle>(call.ax) : kNoHandle;
}

bool CloseHandle(Handle handle) {
  Registers call;
  call.ax = 0x3e00;
  call.bx = static_cast<std::uint16_t>(handle);
  return CallDos(call);
}

bool IsCharacterDevice(Handle handle) {
  Registers call;
  call.ax = 0x4400;
  call.bx = static_cast<std::uint16_t>(handle);
  return CallDos(call) && (call.dx & kCharacterDevice) != 0;
}

// True when the open with `function` succeeds on a file, not a device.
bool OpensAsFile(const DosName& name, std::uint16_t function) {
  Handle probe = Open(name, function);
  if (probe == kNoHandle) return false;
  bool device = IsCharacterDevice(probe);
  CloseHandle(probe);
  return !device;
}

// True when the entry at `name`, if any, may be replaced by a new file;
// `kept` receives the attributes the new file takes over from it.
bool MayBeReplaced(const DosName& name, std::uint16_t& kept) {
  std::uint16_t attributes = 0;
  kept = 0;
  if (!GetAttributes(name, attributes)) {
    // Nothing there, or a device that the attributes call does not know.
    Handle probe = Open(name, kOpenForReading);
    if (probe == kNoHandle) return true;
    bool device = IsCharacterDevice(probe);
    CloseHandle(probe);
    return !device;
  }
  if ((attributes & (kReadOnly | kVolumeLabel | kDirectory)) != 0) return false;
  kept = attributes & (kHidden | kSystem);
  // The attributes do not show a file that another program holds, a
  // write-protected medium or a device: an open for writing does.
  return OpensAsFile(name, kOpenForWriting);
}

// Creates the file with the attributes, where nothing stands at its name
// (function 5Bh; before DOS 3, function 3Ch). Whatever stands there is
// looked for first: DOSBox's 5Bh takes a folder at the name for nothing and
// adds a second entry of that name beside it. Nothing can come between the
// two calls, as DOS runs one program at a time.
Handle CreateFresh(const DosName& name, std::uint16_t attributes) {
  std::uint16_t found = 0;
  if (GetAttributes(name, found)) return kNoHandle;
  Registers call;
  call.ax = 0x5b00;
  call.cx = attributes;
  call.dx = name.offset();
  if (CallDos(call)) return static_cast<Handle>(call.ax);
  if (call.ax != kInvalidFunction) return kNoHandle;
  call = Registers{};
  call.ax = 0x3c00;
  call.cx = attributes;
  call.dx = name.offset();
  return CallDos(call) ? static_cast<Handle>(call.ax) : kNoHandle;
}

// One for the program: there is one conventional memory.
DosFarWordLists g_far_word_lists;

}  // namespace

// The word lists are held in the conventional memory beyond the program's
// segment.
Int21Files::Int21Files() : DosFiles({dosfs::kDosSizes, &g_far_word_lists, this}) {}

Handle Int21Files::OpenExisting(std::string_view path) {
  DosName name(path);
  if (!name.valid()) return kNoHandle;
  std::uint16_t attributes = 0;
  if (GetAttributes(name, attributes) && (attributes & (kVolumeLabel | kDirectory)) != 0) {
    return kNoHandle;
  }
  Handle handle = Open(name, kOpenForReading);
  if (handle != kNoHandle && IsCharacterDevice(handle)) {
    CloseHandle(handle);
    return kNoHandle;
  }
  return handle;
}

Handle Int21Files::CreateReplacement(std::string_view path, std::string_view temporary) {
  DosName target(path);
  DosName fresh(temporary);
  std::uint16_t kept = 0;
  if (!target.valid() || !fresh.valid() || !MayBeReplaced(target, kept)) return kNoHandle;
  return CreateFresh(fresh, kArchive | kept);
}

Handle Int21Files::OpenForUpdate(std::string_view path) {
  DosName name(path);
  return name.valid() && OpensAsFile(name, kOpenForWriting) ? Open(name, kOpenForWriting) : kNoHandle;
}

long Int21Files::Read(Handle handle, char* data, std::size_t size) {
  Registers call;
  call.ax = 0x3f00;
  call.bx = static_cast<std::uint16_t>(handle);
  call.cx = static_cast<std::uint16_t>(size < kLargestTransfer ? size : kLargestTransfer);
  call.dx = OffsetOf(data);
  if (!CallDos(call)) return -1;
  return call.ax;
}

std::size_t Int21Files::Write(Handle handle, const char* data, std::size_t size) {
  // A count of 0 would cut the file at its position: it is never asked for.
  std::size_t done = 0;
  while (done < size) {
    std::size_t chunk = size - done < kLargestTransfer ? size - done : kLargestTransfer;
    if (!HasRoomFor(handle, static_cast<std::uint16_t>(chunk))) break;
    Registers call;
    call.ax = 0x4000;
    call.bx = static_cast<std::uint16_t>(handle);
    call.cx = static_cast<std::uint16_t>(chunk);
    call.dx = OffsetOf(data + done);
    if (!CallDos(call)) break;
    done += call.ax;
    if (call.ax < chunk) break;  // the disk is full
  }
  return done;
}

dosfs::CommitResult Int21Files::Commit(Handle handle) {
  Registers call;
  call.ax = 0x6800;
  call.bx = static_cast<std::uint16_t>(handle);
  if (!CallDos(call)) {
    return call.ax == kInvalidFunction ? dosfs::CommitResult::kNotSupported
                                       : dosfs::CommitResult::kFailed;
  }
  // DOSBox keeps what is written to a folder drive in a buffer of its own,
  // which function 68h leaves alone and another handle does not see: a move
  // of the position empties it.
  std::uint32_t position = 0;
  return MovePosition(handle, From::kHere, 0, position) ? dosfs::CommitResult::kDone
                                                         : dosfs::CommitResult::kFailed;
}

bool Int21Files::Close(Handle handle) {
  // The console stays open for the whole run.
  if (handle == dosfs::kStandardInput || handle == dosfs::kStandardOutput) return true;
  return CloseHandle(handle);
}

Handle Int21Files::CreateNew(std::string_view path) {
  DosName name(path);
  return name.valid() ? CreateFresh(name, kArchive) : kNoHandle;
}

bool Int21Files::Seek(Handle handle, std::uint32_t offset) {
  std::uint32_t position = 0;
  return MovePosition(handle, From::kStart, offset, position) && position == offset;
}

bool Int21Files::StampOf(Handle handle, dosfs::FileStamp& stamp) {
  std::uint32_t position = 0;
  std::uint32_t size = 0;
  if (!PositionAndSize(handle, position, size)) return false;
  Registers call;
  call.ax = 0x5700;
  call.bx = static_cast<std::uint16_t>(handle);
  if (!CallDos(call)) return false;
  stamp = dosfs::FileStamp{};
  stamp.size = size;
  stamp.modified = static_cast<std::uint32_t>(call.dx) << 16 | call.cx;  // date, time
  return true;
}


bool Int21Files::Exists(std::string_view path) {
  DosName name(path);
  std::uint16_t attributes = 0;
  return name.valid() && GetAttributes(name, attributes);
}

std::string Int21Files::FoundName(std::string_view path) {
  // A name with wildcards finds some entry, but leads to none.
  DosName name(path);
  if (!name.valid() || path.find_first_of("?*") != std::string_view::npos) return {};
  return FindFirstName(name);
}

bool Int21Files::Rename(std::string_view from, std::string_view to) {
  DosName old_name(from);
  DosName new_name(to);
  if (!old_name.valid() || !new_name.valid()) return false;
  Registers call;
  call.ax = 0x5600;
  call.dx = old_name.offset();
  call.di = new_name.offset();
  return CallDos(call);
}

bool Int21Files::Remove(std::string_view path) {
  DosName name(path);
  if (!name.valid()) return false;
  Registers call;
  call.ax = 0x4100;
  call.dx = name.offset();
  return CallDos(call);
}

dosfs::CommitResult Int21Files::CommitFolder(std::string_view path) {
  // A disk reset (0Dh) writes every buffer DOS holds, directories and FATs
  // included, and makes DOS read the disk again next time. It knows no
  // failure.
  static_cast<void>(path);
  Registers call;
  call.ax = 0x0d00;
  CallDos(call);
  return dosfs::CommitResult::kDone;
}

bool Int21Files::LockDrive(char drive) {
  static_cast<void>(drive);
  return true;
}

void Int21Files::WaitForDrive(char drive) {
  static_cast<void>(drive);
  WaitOneTick();
}

dosfs::OwnerState Int21Files::JudgeOwner(std::string_view mark) {
  // A mark is written by a host program, whose processes DOS cannot see.
  static_cast<void>(mark);
  return dosfs::OwnerState::kForeign;
}

void Int21Files::Tell(std::string_view line) {
  constexpr dosfs::Handle kStandardError = 2;
  Write(kStandardError, line.data(), line.size());
  Write(kStandardError, "\r\n", 2);
}

void Int21Files::Exit(int status) { runtime::ExitToDos(status); }

}  // namespace msdos
