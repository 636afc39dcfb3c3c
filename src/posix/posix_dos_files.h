#ifndef STARTWRIGHT_POSIX_POSIX_DOS_FILES_H_
#define STARTWRIGHT_POSIX_POSIX_DOS_FILES_H_

#include <string_view>

#include "dosfs/dos_files.h"
#include "host/drive_map.h"
#include "host/host_file_records.h"

namespace posix {

// The DOS file services on a POSIX host: each drive is a host folder, names
// are looked up without regard to case, handles 0 and 1 are the host's
// standard input and output. Explanations of failures go to standard error.
class PosixDosFiles : public dosfs::DosFiles {
 public:
  explicit PosixDosFiles(host::DriveMap drives);

  // SIGPIPE and SIGXFSZ fail the write instead of killing the program;
  // SIGINT, SIGTERM and SIGHUP are caught and acted on at the next file
  // service: the interrupt cleanup runs, then the signal is raised again with
  // its default action. For the program's entry point, once.
  static void CatchSignals();

  dosfs::Handle OpenExisting(std::string_view path) override;
  dosfs::Handle CreateReplacement(std::string_view path, std::string_view temporary) override;
  long Read(dosfs::Handle handle, char* data, std::size_t size) override;
  std::size_t Write(dosfs::Handle handle, const char* data, std::size_t size) override;
  dosfs::CommitResult Commit(dosfs::Handle handle) override;
  bool Close(dosfs::Handle handle) override;
  bool Exists(std::string_view path) override;
  bool Rename(std::string_view from, std::string_view to) override;
  bool Remove(std::string_view path) override;
  bool LockDrive(char drive) override;
  void ExplainFailure(dosfs::Failure what, std::string_view path) override;
  void SetInterruptCleanup(dosfs::InterruptCleanup* cleanup) override { cleanup_ = cleanup; }
  [[noreturn]] void Terminate(int status) override;

 private:
  // Waits until `fd` is ready for `events` or an interrupt comes.
  void WaitFor(int fd, short events);
  void ActOnInterrupt();
  void NoteHandleFailure(dosfs::Handle handle, int error);

  host::HostFileRecords records_;
  dosfs::InterruptCleanup* cleanup_ = nullptr;
  bool cleaning_up_ = false;
};

}  // namespace posix

#endif  // STARTWRIGHT_POSIX_POSIX_DOS_FILES_H_
