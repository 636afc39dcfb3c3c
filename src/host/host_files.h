#ifndef STARTWRIGHT_HOST_HOST_FILES_H_
#define STARTWRIGHT_HOST_HOST_FILES_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "dosfs/dos_files.h"
#include "dosfs/drive_coordination.h"
#include "dosfs/explainer.h"
#include "host/drive.h"
#include "host/drive_map.h"
#include "host/host_system.h"

namespace host {

// The drives of a host program, by upper-case letter; the one under 0 is
// the DOS current directory.
using Drives = std::map<char, std::unique_ptr<Drive>>;

// The drives the paths of `map` stand for (see OpenEveryDrive), or none
// where one of them cannot be opened.
Drives OpenDrives(const DriveMap& map, HostSystem& system);

// The DOS file services of a host program, the same on every host: the
// console is the host's standard input and output, each drive one of
// `drives`, and the protocol around the system's calls is kept here once:
// the interrupt gate (an interrupt is acted on at the next file service,
// unless the program's end is under way, which it must not cut short),
// finding names, the checks of a replacement, the wait for the drive lock,
// and the reasons for failures with the lines that tell the user.
class HostFiles : public dosfs::DosFiles,
                  public dosfs::DriveCoordination,
                  public dosfs::Explainer {
 public:
  HostFiles(Drives drives, HostSystem& system);

  dosfs::Handle OpenExisting(std::string_view path) override;
  dosfs::Handle CreateReplacement(std::string_view path, std::string_view temporary) override;
  dosfs::Handle OpenForUpdate(std::string_view path) override;
  long Read(dosfs::Handle handle, char* data, std::size_t size) override;
  std::size_t Write(dosfs::Handle handle, const char* data, std::size_t size) override;
  dosfs::CommitResult Commit(dosfs::Handle handle) override;
  bool Close(dosfs::Handle handle) override;
  dosfs::Handle CreateNew(std::string_view path) override;
  bool Seek(dosfs::Handle handle, std::uint32_t offset) override;
  bool StampOf(dosfs::Handle handle, dosfs::FileStamp& stamp) override;
  bool Exists(std::string_view path) override;
  std::string FoundName(std::string_view path) override;
  bool ExistsExactly(std::string_view path) override;
  bool Rename(std::string_view from, std::string_view to) override;
  bool Remove(std::string_view path) override;
  dosfs::CommitResult CommitFolder(std::string_view path) override;

  bool LockDrive(char drive) override;
  void WaitForDrive(char drive) override;
  std::string OwnerMark() override;
  dosfs::OwnerState JudgeOwner(std::string_view mark) override;
  bool PrepareDrive(std::string_view path, dosfs::DriveWork work, dosfs::Reason& why) override;
  bool MatchesOneEntry(std::string_view path) override;
  bool IsLink(std::string_view path) override;
  dosfs::Twins DropTwin(std::string_view keep, std::string_view drop) override;

  void Explain(const dosfs::Failure& failure) override;
  void Tell(std::string_view line) override;
  void TellStaysAside(std::string_view destination, std::string_view aside,
                      const dosfs::Reason& reason) override;

 private:
  struct Located {
    Drive* drive;
    Place place;
  };
  struct OpenFile {
    Drive* drive;  // nullptr for the console
    Drive::File file;
    std::string dos_path;
    std::string host_path;
  };

  enum class Lookup { kNoted, kQuiet, kExact };
  // Where `path` leads; nothing, with the reason given, when it leads to no
  // drive or through a missing folder. How a name is looked up: as DOS does,
  // telling once per DOS name where it matches several host entries
  // (kNoted); the same without telling, for names the program only probes
  // (kQuiet); or only where the last name is spelled exactly so (kExact).
  std::optional<Located> Resolve(std::string_view path, Lookup lookup = Lookup::kNoted);
  void NoteAmbiguity(std::string_view path, const Place& place);
  void ActOnInterrupt();
  // Acts on an interrupt that came while a create, rename or removal waited.
  void ActOnRefusalInterrupt();
  // The open file or console channel behind `handle`, or nullptr.
  OpenFile* Find(dosfs::Handle handle);
  dosfs::Handle Add(OpenFile file);
  // Gives the reason of a refused call on `path`, where the host looked at
  // `where`.
  void Refuse(std::string_view path, std::string where, std::string why);
  void NoteFailure(const OpenFile& file, std::string reason);
  // Tells the user, once a run, that it waits for another run on `letter`,
  // by its process id where that is known.
  void SayWaiting(char letter, const Drive& drive, std::optional<std::uint64_t> pid);
  // Tells the user, once a run, that a program that is no running
  // startwright holds the lock of `letter`.
  void SayLockedByAnother(char letter, const Drive& drive);
  // The process id of the running startwright that drive `letter`'s
  // replacement record (or the one taken over) names; nothing where there is
  // no such record, or its owner has ended or is another machine's.
  std::optional<std::uint64_t> RunningRecordOwner(char letter);
  // At the `tries`-th try of a lock another holds: where nothing is told
  // yet, tells of a running startwright its record names, at the first
  // try or after some 2 s; after those, of another program.
  void TellLockWait(char letter, const Drive& drive, int tries);

  HostSystem& system_;
  Drives drives_;
  std::set<std::string> ambiguities_noted_;  // upper-case DOS paths
  std::set<char> waits_told_;
  std::set<const Drive*> locked_;  // the drives whose lock this invocation holds
  std::string foreign_owner_;  // the last mark judged another machine's
  std::optional<std::uint64_t> running_owner_pid_;  // of the last mark judged, where it runs
  OpenFile standard_input_;
  OpenFile standard_output_;
  std::map<dosfs::Handle, OpenFile> open_files_;
  dosfs::Handle next_handle_ = 5;  // after DOS's five standard handles
};

}  // namespace host

#endif  // STARTWRIGHT_HOST_HOST_FILES_H_
