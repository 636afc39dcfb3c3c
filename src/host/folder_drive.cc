#include "host/folder_drive.h"

#include "host/host_names.h"

namespace host {

FolderDrive::FolderDrive(HostSystem& system, std::string folder)
    : system_(system), folder_(std::move(folder)), listings_(system) {}

Place FolderDrive::Find(const std::vector<std::string>& names, bool exact_last) {
  return FindHostName(folder_, names, listings_, system_, exact_last);
}

bool FolderDrive::Inspect(const Place& place, Entry& entry, std::string& reason) {
  return system_.Inspect(place.host_path, entry, reason);
}

std::optional<Drive::File> FolderDrive::Open(const Place& place, std::string& reason) {
  return system_.OpenForReading(place.host_path, reason);
}

std::optional<Drive::File> FolderDrive::OpenForUpdate(const Place& place, std::string& reason) {
  return system_.OpenForUpdate(place.host_path, reason);
}

std::optional<Drive::File> FolderDrive::Create(const Place& place, const Entry& replaced,
                                               bool /*name_first*/, std::string& reason) {
  std::optional<File> file = system_.CreateExclusively(place.host_path, replaced, reason);
  if (file) listings_.Added(place.folder, place.name);
  return file;
}

long FolderDrive::Read(File file, char* data, std::size_t size, bool interruptible,
                       std::string& reason) {
  return system_.Read(file.system_handle(), data, size, interruptible, reason);
}

long FolderDrive::Write(File file, const char* data, std::size_t size, bool interruptible,
                        std::string& reason) {
  return system_.Write(file.system_handle(), data, size, interruptible, reason);
}

dosfs::CommitResult FolderDrive::Commit(File file, std::string& reason) {
  return system_.Commit(file.system_handle(), reason);
}

bool FolderDrive::Stamp(File file, dosfs::FileStamp& stamp) {
  return system_.Stamp(file.system_handle(), stamp);
}

bool FolderDrive::Seek(File file, std::uint64_t offset, std::string& reason) {
  return system_.Seek(file.system_handle(), offset, reason);
}

dosfs::CommitResult FolderDrive::CommitFolder(const Place& place, std::string& reason) {
  return system_.CommitFolder(place.folder, reason);
}

bool FolderDrive::Close(File file, std::string& reason) {
  return system_.Close(file.system_handle(), reason);
}

bool FolderDrive::Move(const Place& from, const Place& to, std::string& reason) {
  if (!system_.Rename(from.host_path, to.host_path, reason)) return false;
  listings_.Removed(from.folder, from.name);
  listings_.Added(to.folder, to.name);
  return true;
}

bool FolderDrive::Remove(const Place& place, std::string& reason) {
  if (!system_.Remove(place.host_path, reason)) return false;
  listings_.Removed(place.folder, place.name);
  return true;
}

bool FolderDrive::DropTwin(const Place& keep, const Place& drop, std::string& reason) {
  const std::optional<Identity> kept = system_.Identify(keep.host_path);
  const std::optional<Identity> dropped = system_.Identify(drop.host_path);
  if (!kept || !dropped || kept->folder || kept->device != dropped->device ||
      kept->index != dropped->index) {
    return false;
  }
  return Remove(drop, reason);
}

LockResult FolderDrive::Lock(bool wait, std::string& reason) {
  return system_.Lock(folder_, wait, reason);
}

}  // namespace host
