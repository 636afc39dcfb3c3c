#ifndef STARTWRIGHT_DOSFS_HOST_DOS_FILES_H_
#define STARTWRIGHT_DOSFS_HOST_DOS_FILES_H_

#include <map>
#include <optional>
#include <string>

#include "dosfs/dos_files.h"
#include "dosfs/dos_path.h"

namespace dosfs {

// Which host folder stands for each drive letter, and which one is the DOS
// current directory. A drive with no folder is not there.
struct DriveMap {
  std::map<char, std::string> folders;  // keyed by upper-case letter
  std::string current_folder = ".";
};

// True when `path` names a folder on the host (links followed).
bool IsHostFolder(const std::string& path);

// The DOS file services on a POSIX host. Each name of a DOS path is looked
// up in its host folder case-insensitively, an exact match preferred; a file
// created where nothing matches gets the name as the program spells it.
// Handles 0 and 1 are the host's standard input and output.
class HostDosFiles : public DosFiles {
 public:
  explicit HostDosFiles(DriveMap drives);

  Handle OpenExisting(std::string_view path) override;
  Handle CreateOrEmpty(std::string_view path) override;
  long Read(Handle handle, char* data, std::size_t size) override;
  std::size_t Write(Handle handle, const char* data, std::size_t size) override;
  bool Truncate(Handle handle, std::uint64_t length) override;
  CommitResult Commit(Handle handle) override;
  bool Close(Handle handle) override;
  [[noreturn]] void Terminate(int status) override;

  // The host path that `path` names, if its drive is mapped and every folder
  // on the way exists; the last name need not exist (it keeps the spelling
  // given). Exposed for the launcher's notes and for tests.
  std::optional<std::string> ResolveHostPath(std::string_view path) const;

 private:
  DriveMap drives_;
};

}  // namespace dosfs

#endif  // STARTWRIGHT_DOSFS_HOST_DOS_FILES_H_
