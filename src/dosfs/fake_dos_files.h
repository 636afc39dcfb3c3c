#ifndef STARTWRIGHT_DOSFS_FAKE_DOS_FILES_H_
#define STARTWRIGHT_DOSFS_FAKE_DOS_FILES_H_

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dosfs/dos_files.h"

namespace dosfs {

// DOS file services in memory, for tests. Files are keyed by their DOS path
// without regard to case; tests set contents and faults directly and read
// back what the program wrote, what it showed on the console and the order
// in which it opened files. Terminate throws ProgramEnded.
class FakeDosFiles : public DosFiles {
 public:
  struct ProgramEnded {
    int status;
  };

  // Ways a file can fail, set per path before the program runs.
  struct Faults {
    bool refuse_open = false;
    int failing_read = 0;   // this read of the file (counted from 1) reports an error
    int failing_write = 0;  // this write to the file fails...
    std::size_t bytes_taken_by_failing_write = 0;  // ...after the device took this many
    std::optional<std::size_t> capacity;  // the disk holds at most this many bytes of it
    CommitResult commit = CommitResult::kDone;
    bool failing_close = false;
  };

  void SetFile(const std::string& path, std::string contents);
  void SetFolder(const std::string& path);
  std::optional<std::string> Contents(const std::string& path) const;
  Faults& FaultsFor(const std::string& path);

  // What the console delivers, at most `chunk` bytes per read.
  void SetConsoleInput(std::string bytes, std::size_t chunk = 4096);
  // After this many bytes the console refuses every write.
  void LimitConsoleOutput(std::size_t bytes) { console_limit_ = bytes; }
  const std::string& console_output() const { return console_output_; }

  // "read BOOT.DAT", "write A:\CONFIG.SYS", "refused read C:\CONFIG.SYS", ...
  const std::vector<std::string>& open_log() const { return open_log_; }
  int commits() const { return commits_; }
  // Handles still open, console excluded.
  std::size_t open_handles() const { return handles_.size(); }

  // Sets how many bytes a read of a file delivers at most.
  void SetReadChunk(std::size_t chunk) { read_chunk_ = chunk; }

  Handle OpenExisting(std::string_view path) override;
  Handle CreateOrEmpty(std::string_view path) override;
  long Read(Handle handle, char* data, std::size_t size) override;
  std::size_t Write(Handle handle, const char* data, std::size_t size) override;
  bool Truncate(Handle handle, std::uint64_t length) override;
  CommitResult Commit(Handle handle) override;
  bool Close(Handle handle) override;
  [[noreturn]] void Terminate(int status) override;

 private:
  struct Entry {
    std::string contents;
    bool folder = false;
  };
  struct OpenFile {
    std::string key;
    bool writing = false;
    std::size_t position = 0;
    int reads = 0;
    int writes = 0;
  };

  static std::string Key(std::string_view path);
  Faults FaultsOf(const std::string& key) const;

  std::map<std::string, Entry> entries_;
  std::map<std::string, Faults> faults_;
  std::map<Handle, OpenFile> handles_;
  Handle next_handle_ = 5;
  std::string console_input_;
  std::size_t console_position_ = 0;
  std::size_t console_chunk_ = 4096;
  std::optional<std::size_t> console_limit_;
  std::string console_output_;
  std::vector<std::string> open_log_;
  std::size_t read_chunk_ = 1 << 20;
  int commits_ = 0;
};

}  // namespace dosfs

#endif  // STARTWRIGHT_DOSFS_FAKE_DOS_FILES_H_
