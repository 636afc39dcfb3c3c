#ifndef STARTWRIGHT_HOST_HOST_FILE_RECORDS_H_
#define STARTWRIGHT_HOST_HOST_FILE_RECORDS_H_

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "dosfs/dos_files.h"
#include "host/drive_map.h"
#include "host/folder_listings.h"
#include "host/host_names.h"

namespace host {

// What both host file layers keep beside the system's own calls: where DOS
// names lead (each folder listed once, then kept up to date with the
// program's own changes), why the last operation on each name failed, and
// the lines on standard error that tell the user so.
class HostFileRecords {
 public:
  // `write_line` puts one line on standard error; `missing_folder` is the
  // system's text for a path whose folder is not there.
  HostFileRecords(DriveMap drives, std::function<void(const std::string&)> write_line,
                  std::string missing_folder);

  const DriveMap& drives() const { return drives_; }

  // Finds the host name of `path`; false, with the reason noted, when it
  // leads nowhere. Notes once per DOS name when several host files match.
  bool Resolve(std::string_view path, HostName& name);
  // The program created or removed the entry `name` stands for.
  void Added(const HostName& name) { listings_.Added(name.folder, name.name); }
  void Removed(const HostName& name) { listings_.Removed(name.folder, name.name); }

  // Why the last operation on `dos_path` (at `host_path`) failed.
  void NoteFailure(std::string_view dos_path, const std::string& host_path, std::string reason);
  // An open file: failures on its handle are noted under `dos_path`.
  void Opened(dosfs::Handle handle, std::string_view dos_path, const std::string& host_path);
  void Closed(dosfs::Handle handle) { open_files_.erase(handle); }
  void NoteHandleFailure(dosfs::Handle handle, std::string reason);
  // The reason noted for `dos_path`, or empty.
  std::string ReasonFor(std::string_view dos_path) const;

  // The line that explains the failure of `what` on `path`:
  // "startwright: cannot open|read|write PATH (HOST PATH): REASON", or
  // "startwright: not enough memory for PATH".
  void Explain(dosfs::Failure what, std::string_view path) const;

 private:
  struct Record {
    std::string host_path;
    std::string reason;
  };

  DriveMap drives_;
  std::function<void(const std::string&)> write_line_;
  std::string missing_folder_;
  FolderListings listings_;
  std::map<dosfs::Handle, std::pair<std::string, std::string>> open_files_;  // DOS and host path
  std::map<std::string, Record> failures_;  // keyed by the upper-case DOS path
  std::map<std::string, bool> ambiguity_noted_;
};

}  // namespace host

#endif  // STARTWRIGHT_HOST_HOST_FILE_RECORDS_H_
