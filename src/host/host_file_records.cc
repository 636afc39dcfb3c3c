#include "host/host_file_records.h"

#include "dosfs/dos_path.h"

namespace host {

namespace {

const char* Verb(dosfs::Failure what) {
  switch (what) {
    case dosfs::Failure::kOpen: return "open";
    case dosfs::Failure::kRead: return "read";
    case dosfs::Failure::kWrite: return "write";
    case dosfs::Failure::kMemory: break;
  }
  return "use";
}

}  // namespace

HostFileRecords::HostFileRecords(DriveMap drives, std::function<void(const std::string&)> write_line,
                                 std::string missing_folder)
    : drives_(std::move(drives)),
      write_line_(std::move(write_line)),
      missing_folder_(std::move(missing_folder)) {}

bool HostFileRecords::Resolve(std::string_view path, HostName& name) {
  using Status = HostName::Status;
  name = FindHostName(drives_, path, listings_);
  bool& noted = ambiguity_noted_[dosfs::UpperCaseName(path)];
  if (!name.also_matching.empty() && !noted) {
    noted = true;
    std::string others;
    for (const std::string& other : name.also_matching) others += (others.empty() ? "" : ", ") + other;
    write_line_("startwright: " + std::string(path) + " matches more than one file; using " +
                name.path + ", not " + others);
  }
  switch (name.status) {
    case Status::kExists:
    case Status::kAbsent:
      return true;
    case Status::kNoFolder:
      NoteFailure(path, name.path, missing_folder_);
      return false;
    case Status::kNoDrive:
      break;
  }
  const dosfs::DosPath parsed = dosfs::ParseDosPath(path);
  NoteFailure(path, "", parsed.names.empty() ? "no file name"
                                             : std::string("drive ") + parsed.drive + ": has no folder");
  return false;
}

void HostFileRecords::NoteFailure(std::string_view dos_path, const std::string& host_path,
                                  std::string reason) {
  failures_[dosfs::UpperCaseName(dos_path)] = Record{host_path, std::move(reason)};
}

void HostFileRecords::Opened(dosfs::Handle handle, std::string_view dos_path,
                             const std::string& host_path) {
  open_files_[handle] = {std::string(dos_path), host_path};
}

void HostFileRecords::NoteHandleFailure(dosfs::Handle handle, std::string reason) {
  auto open = open_files_.find(handle);
  if (open != open_files_.end()) NoteFailure(open->second.first, open->second.second, std::move(reason));
}

std::string HostFileRecords::ReasonFor(std::string_view dos_path) const {
  auto found = failures_.find(dosfs::UpperCaseName(dos_path));
  return found == failures_.end() ? "" : found->second.reason;
}

void HostFileRecords::Explain(dosfs::Failure what, std::string_view path) const {
  const std::string dos_path(path);
  if (what == dosfs::Failure::kMemory) {
    write_line_("startwright: not enough memory for " + dos_path);
    return;
  }
  auto found = failures_.find(dosfs::UpperCaseName(path));
  const std::string host_path = found != failures_.end() ? found->second.host_path : "";
  const std::string reason = found != failures_.end() ? found->second.reason : "failed";
  const std::string shown = host_path.empty() ? dos_path : dos_path + " (" + host_path + ")";
  write_line_(std::string("startwright: cannot ") + Verb(what) + " " + shown + ": " + reason);
}

}  // namespace host
