#ifndef STARTWRIGHT_DOSFS_FAKE_DISK_H_
#define STARTWRIGHT_DOSFS_FAKE_DISK_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dosfs {

// The files and folders of every drive, in memory, for tests: what is on
// the device (committed) and what only the system remembers (pending), as
// a power cut tells them apart. Paths are DOS paths, matched without regard
// to case. Files are objects that names lead to, as inodes are: a file's
// data and its name are committed apart, as fsync of a file and of its
// folder are on POSIX.
//
// A change is one 512-byte sector of a file written, or one create, rename
// or removal of a name. Every change is pending until it is committed; the
// view (every lookup here) is the committed state with every pending change
// on top, as the page cache shows it. What a test sets up with SetFile,
// SetFolder and SetDevice is committed at once.
//
// A copyable value: a test keeps the disk as it stood at any moment.
class FakeDisk {
 public:
  static constexpr std::size_t kSectorSize = 512;

  // A link leads to a file of its own, which reads as what it leads to.
  enum class Kind { kFile, kFolder, kDevice, kLink };
  using FileId = std::uint64_t;
  struct Entry {
    Kind kind = Kind::kFile;
    std::string spelling;  // the last name as spelled when it was made or renamed
    FileId file = 0;       // the file it leads to, for a kFile
  };

  // A DOS path as the disk keys it: upper case, '\' between names.
  static std::string Key(std::string_view path);

  // Each of these makes the folders on the way too, and is committed at
  // once. Drives A and C and the current directory are there from the
  // start, and no other drive is. A file set anew is a new file.
  void SetFile(std::string_view path, std::string contents);
  void SetFolder(std::string_view path);
  // Something that is neither a file nor a folder, as a DOS device is.
  void SetDevice(std::string_view path);
  // A link that reads as `contents`, what it leads to, where it is followed.
  void SetLink(std::string_view path, std::string contents);

  // The view. Find gives nullptr where nothing stands at the name.
  const Entry* Find(std::string_view path) const;
  // True when the folder that would hold `path` is there.
  bool FolderOfExists(std::string_view path) const;
  // A file's bytes, empty for a file that is not there; the count of
  // changes made to the disk when it last changed.
  const std::string& Bytes(FileId file) const;
  std::uint64_t Modified(FileId file) const;
  std::optional<std::string> Contents(std::string_view path) const;
  std::string SpellingOf(std::string_view path) const;
  // Each entry's bytes (a folder as "<folder>", a device as "<device>", a
  // link as "<link to BYTES>") by upper-case DOS path.
  std::map<std::string, std::string> DriveContents(char drive) const;

  // Changes, pending until committed. Each is refused (false, nothing
  // changes) where it does not apply to the view: a create where something
  // stands or no folder holds it, a rename from a missing name or onto a
  // taken one, a removal of a missing name.
  std::optional<FileId> Create(std::string_view path);
  // Writes `bytes` into the file at `offset`, one change per sector the
  // write touches; the file grows to hold them.
  void Write(FileId file, std::size_t offset, std::string_view bytes);
  bool Rename(std::string_view from, std::string_view to);
  bool Remove(std::string_view path);

  // Commits the pending data changes of `file`, or the pending name changes
  // of the folder that holds `path`. A rename counts in the folder of its
  // new name.
  void CommitFile(FileId file);
  void CommitFolder(std::string_view path);

  // The disk a power cut leaves: the committed state with the pending
  // changes whose `kept` flag is set (by their order; a missing flag is
  // false) applied in order, each only where it still applies (a data
  // change where its file is there). A file keeps its committed length
  // unless a kept change sets it. `torn` is the index of one pending data
  // change that is applied, kept or not, with fixed pseudo-random bytes in
  // its sector. The result has nothing pending.
  FakeDisk CrashState(const std::vector<bool>& kept,
                      std::optional<std::size_t> torn = std::nullopt) const;
  // A line for each pending change, in order: "write A:\STARTWR.REC
  // sector 0", "create A:\X", "rename A:\X to A:\Y", "remove A:\X".
  std::vector<std::string> DescribePending() const;
  std::size_t pending_count() const { return pending_.size(); }

  // The number of a process that starts on these files: they count the
  // processes from 1, the first one running from the start, so that a mark
  // a process left on them never names one that runs later, whatever
  // harness the disk is given to.
  int StartProcess() { return ++processes_started_; }

  // The bytes a torn sector of the pending change `index` holds.
  static std::string TornBytes(std::size_t index, std::size_t size);

 private:
  static bool LeadsToFile(Kind kind) { return kind == Kind::kFile || kind == Kind::kLink; }

  struct FileData {
    std::string bytes;
    std::uint64_t modified = 0;
  };
  struct State {
    std::map<std::string, Entry> entries;
    std::map<FileId, FileData> files;  // a file no name leads to is lost at a crash
  };
  struct Change {
    enum class Type { kWrite, kCreate, kRename, kRemove };
    Type type = Type::kWrite;
    std::uint64_t number = 0;   // the count of changes made to the disk with it
    FileId file = 0;            // written or created
    std::string key = {};       // the name created, removed or renamed; the file's, written
    std::string new_key = {};   // a rename's new name
    std::string spelling = {};  // the last name as spelled, of a create or a rename
    std::size_t sector = 0;     // of a write: the sector, as it stands after it,
    std::string sector_bytes = {};
    std::size_t length = 0;  // and the file's length after it
  };

  // Applies `change` to `state` where it applies; false where it does not.
  static bool Apply(State& state, const Change& change);
  // The key of the folder whose commit makes a name change durable.
  static std::string FolderOfChange(const Change& change);
  void Set(std::string_view path, Entry entry, const std::string& contents);
  // Adds the change to the view and, where it applied, to what is pending.
  bool Make(Change change);
  // Commits the pending changes `commits` picks, in the order they were made.
  void CommitWhere(const std::function<bool(const Change&)>& commits);

  State committed_;
  State view_;  // committed_ with every pending change applied
  std::vector<Change> pending_;
  std::uint64_t changes_ = 0;
  FileId next_file_ = 1;
  int processes_started_ = 1;
};

}  // namespace dosfs

#endif  // STARTWRIGHT_DOSFS_FAKE_DISK_H_
