#ifndef STARTWRIGHT_MSDOS_INT21_FILES_H_
#define STARTWRIGHT_MSDOS_INT21_FILES_H_

#include "dosfs/dos_files.h"
#include "dosfs/drive_coordination.h"
#include "dosfs/explainer.h"
#include "dosfs/program_end.h"

namespace msdos {

// The DOS file services of a real-mode DOS program, through interrupt 21h,
// and its way out, function 4Ch. Paths go to DOS as the core gives them:
// DOS itself finds the drive, ignores case and knows the current directory.
// Handles are DOS handles; 0 and 1 are standard input and output, whose
// echo and line editing are DOS's. Sizes are chosen for one 64 KB segment.
class Int21Files : public dosfs::DosFiles,
                   public dosfs::DriveCoordination,
                   public dosfs::Explainer,
                   public dosfs::ProcessExit {
 public:
  Int21Files();

  dosfs::Handle OpenExisting(std::string_view path) override;
  dosfs::Handle CreateReplacement(std::string_view path, std::string_view temporary) override;
  dosfs::Handle OpenForUpdate(std::string_view path) override;
  long Read(dosfs::Handle handle, char* data, std::size_t size) override;
  std::size_t Write(dosfs::Handle handle, const char* data, std::size_t size) override;
  dosfs::CommitResult Commit(dosfs::Handle handle) override;
  bool Close(dosfs::Handle handle) override;
  dosfs::Handle CreateNew(std::string_view path) override;
  bool Seek(dosfs::Handle handle, std::uint32_t offset) override;
  // The size and DOS's date and time of the last write; DOS knows no
  // identity of a file.
  bool StampOf(dosfs::Handle handle, dosfs::FileStamp& stamp) override;
  bool Exists(std::string_view path) override;
  std::string FoundName(std::string_view path) override;
  // DOS names ignore case: whatever stands at the name stands at exactly it.
  bool ExistsExactly(std::string_view path) override { return Exists(path); }
  bool Rename(std::string_view from, std::string_view to) override;
  bool Remove(std::string_view path) override;
  dosfs::CommitResult CommitFolder(std::string_view path) override;
  // DOS runs one program at a time: the drive is this program's alone, as
  // if locked, and nothing else changes it while this program waits.
  bool LockDrive(char drive) override;
  void WaitForDrive(char drive) override;
  // A record this program writes names no owner: whatever finds it later
  // finds this program ended. One that names an owner comes from a host.
  std::string OwnerMark() override { return {}; }
  dosfs::OwnerState JudgeOwner(std::string_view mark) override;
  // DOS keeps its own file system whole, and knows one entry per name and
  // no links.
  bool PrepareDrive(std::string_view, dosfs::DriveWork, dosfs::Reason&) override { return true; }
  bool MatchesOneEntry(std::string_view) override { return true; }
  bool IsLink(std::string_view) override { return false; }
  // DOS shows a name's length and bytes, never its clusters.
  dosfs::Twins DropTwin(std::string_view, std::string_view) override {
    return dosfs::Twins::kUnseen;
  }
  // On the standard error handle, which DOS gives every program.
  void Tell(std::string_view line) override;

  [[noreturn]] void Exit(int status) override;
};

}  // namespace msdos

#endif  // STARTWRIGHT_MSDOS_INT21_FILES_H_
