#ifndef STARTWRIGHT_WINDOWS_WINDOWS_DOS_FILES_H_
#define STARTWRIGHT_WINDOWS_WINDOWS_DOS_FILES_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "dosfs/dos_files.h"
#include "host/drive_map.h"
#include "host/host_file_records.h"
#include "windows/windows_console.h"

namespace windows {

// The DOS file services on Windows: each drive is a host folder, names are
// looked up without regard to case, handles 0 and 1 are the process's
// standard input and output. Every byte goes through the Windows calls as
// it is (no text mode). Explanations of failures go to standard error, with
// the reason Windows gives.
class WindowsDosFiles : public dosfs::DosFiles {
 public:
  explicit WindowsDosFiles(host::DriveMap drives);
  ~WindowsDosFiles() override;
  WindowsDosFiles(const WindowsDosFiles&) = delete;
  WindowsDosFiles& operator=(const WindowsDosFiles&) = delete;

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
  // What stands at a name that is to be replaced, as far as it matters.
  struct Replaced {
    bool exists = false;
    unsigned long attributes_kept = 0;  // for the new file
  };

  // Checks, by an open with delete access, that what stands at the name
  // itself can be replaced; false with the reason noted.
  bool CheckReplaceable(std::string_view path, const std::string& host_path, Replaced& found);
  void NoteHandleFailure(dosfs::Handle handle, unsigned long error);
  // The Windows handle behind `handle`, or INVALID_HANDLE_VALUE.
  void* HostHandle(dosfs::Handle handle) const;
  // The console, where it may keep the program waiting (a console window, a
  // pipe), is read and written on a thread of its own, so that an interrupt
  // is acted on at once; a disk file is not.
  bool MayWait(void* handle) const;
  ConsoleTransfers::Result TransferConsole(bool write, void* handle, char* data, std::size_t size);
  long ReadStandardInput(char* data, std::size_t size);
  void ActOnInterrupt();

  host::HostFileRecords records_;
  std::map<dosfs::Handle, void*> open_files_;  // the Windows handle behind each
  dosfs::Handle next_handle_ = 5;  // after DOS's five standard handles
  std::unique_ptr<ConsoleTransfers> console_transfers_;  // made at the first use
  void* drive_lock_ = nullptr;  // the mutex held by LockDrive
  char locked_drive_ = 0;
  dosfs::InterruptCleanup* cleanup_ = nullptr;
  bool cleaning_up_ = false;
};

}  // namespace windows

#endif  // STARTWRIGHT_WINDOWS_WINDOWS_DOS_FILES_H_
