#include "host/image_drive.h"

#include "dosfs/dos_path.h"

namespace host {

namespace {

using fatfs::FatError;
using VolumeFileId = DriveFile::VolumeFileId;
static_assert(std::is_same_v<VolumeFileId, fatfs::FatVolume::FileId>);

// A short name as DOS shows it: "AUTOEXEC.BAT".
std::string Shown(const fatfs::ShortName& name) {
  std::string shown;
  for (std::size_t i = 0; i < 8 && name[i] != ' '; ++i) shown += name[i];
  if (name[8] != ' ') shown += '.';
  for (std::size_t i = 8; i < 11 && name[i] != ' '; ++i) shown += name[i];
  return shown;
}

// The attributes a new file takes over from the file it replaces.
std::uint8_t KeptBits(std::uint8_t attributes) {
  constexpr int kKept = fatfs::attribute::kHidden | fatfs::attribute::kSystem;
  return static_cast<std::uint8_t>(attributes & kKept);
}

}  // namespace

ImageDrive::ImageDrive(HostSystem& system, std::string path, std::unique_ptr<HostImageFile> image,
                       const fatfs::VolumeLayout& layout, bool writable)
    : system_(system),
      path_(std::move(path)),
      image_(std::move(image)),
      volume_(*image_, layout),
      writable_(writable) {}

bool ImageDrive::Succeeded(FatError error, std::string& reason) const {
  switch (error) {
    case FatError::kNone: return true;
    case FatError::kIo: reason = image_->failure(); break;
    case FatError::kDamaged: reason = "the file system in the image is damaged"; break;
    case FatError::kNoRoom: reason = system_.ReasonFor(Trouble::kNoRoom); break;
    case FatError::kRootFull: reason = "the root folder of the image is full"; break;
    case FatError::kNameTaken: reason = system_.ReasonFor(Trouble::kNameTaken); break;
    case FatError::kNotFound: reason = system_.ReasonFor(Trouble::kNoSuchFile); break;
    case FatError::kNotAFile: reason = std::string(kNotARegularFile); break;
    case FatError::kBadName: reason = "not a DOS file name"; break;
    case FatError::kReadOnly: reason = "the file is read-only"; break;
    case FatError::kTooLarge: reason = "the file is larger than a FAT file can be"; break;
    case FatError::kLostClusters:
      reason = "the file system in the image has clusters in use that no file holds: fsck.fat -a " +
               path_ + " (or chkdsk /f in DOS) frees them";
      break;
    case FatError::kNotTwins: reason = "the two names are not names of one file"; break;
  }
  return false;
}

bool ImageDrive::MayWrite(std::string& reason) const {
  if (writable_) return true;
  reason = "the image is open for reading only";
  return false;
}

Place ImageDrive::Find(const std::vector<std::string>& names, bool /*exact_last*/) {
  // DOS names have one spelling: letters in either case are the same name.
  Place place;
  place.host_path = path_ + "::";
  for (std::size_t i = 0; i < names.size(); ++i) place.host_path += (i ? "\\" : "") + names[i];
  place.name = names.empty() ? "" : dosfs::UpperCaseName(names.back());
  if (names.size() != 1) return place;  // only the root folder is reached
  fatfs::FoundEntry found;
  FatError error = volume_.Find(names.back(), found);
  if (error != FatError::kNone && error != FatError::kBadName) return place;
  place.status = found.exists ? Place::Status::kExists : Place::Status::kAbsent;
  if (found.exists) place.name = Shown(found.entry.name);
  return place;
}

bool ImageDrive::Located(const Place& place, fatfs::FoundEntry& found, std::string& reason) {
  if (!Succeeded(volume_.Find(place.name, found), reason)) return false;
  if (found.exists) return true;
  reason = system_.ReasonFor(Trouble::kNoSuchFile);
  return false;
}

bool ImageDrive::Inspect(const Place& place, Entry& entry, std::string& reason) {
  entry = {};
  fatfs::FoundEntry found;
  if (!Succeeded(volume_.Find(place.name, found), reason)) return false;
  if (!found.exists) return true;
  const std::uint8_t attributes = found.entry.attributes;
  entry.kind = attributes & fatfs::attribute::kFolder ? Entry::Kind::kFolder : Entry::Kind::kFile;
  entry.read_only = attributes & fatfs::attribute::kReadOnly;
  entry.kept_mode = FatAttributes{KeptBits(attributes)};
  entry.long_name_parts = found.long_name_parts;
  return true;
}

std::optional<Drive::File> ImageDrive::Open(const Place& place, std::string& reason) {
  fatfs::FoundEntry found;
  if (!Located(place, found, reason)) return std::nullopt;
  if (found.entry.attributes & fatfs::attribute::kFolder) {
    reason = std::string(kNotARegularFile);
    return std::nullopt;
  }
  VolumeFileId id = 0;
  if (!Succeeded(volume_.OpenForReading(found, id), reason)) return std::nullopt;
  return DriveFile::InVolume(id);
}

std::optional<Drive::File> ImageDrive::OpenForUpdate(const Place& place, std::string& reason) {
  fatfs::FoundEntry found;
  if (!MayWrite(reason) || !Located(place, found, reason)) return std::nullopt;
  if (found.entry.attributes & (fatfs::attribute::kFolder | fatfs::attribute::kReadOnly)) {
    reason = std::string(kNotARegularFile);
    return std::nullopt;
  }
  VolumeFileId id = 0;
  if (!Succeeded(volume_.OpenForUpdate(found, id), reason)) return std::nullopt;
  return DriveFile::InVolume(id);
}

std::optional<Drive::File> ImageDrive::Create(const Place& place, const Entry& replaced,
                                              bool name_first, std::string& reason) {
  if (!MayWrite(reason)) return std::nullopt;
  const LocalTime now = system_.Now();
  const FatAttributes* kept = std::get_if<FatAttributes>(&replaced.kept_mode);
  const auto attributes =
      static_cast<std::uint8_t>(fatfs::attribute::kArchive | (kept ? kept->bits : 0));
  VolumeFileId id = 0;
  FatError error = volume_.Create(
      place.name, attributes, replaced.long_name_parts,
      fatfs::MakeTimestamp(now.year, now.month, now.day, now.hour, now.minute, now.second), id,
      name_first);
  if (!Succeeded(error, reason)) return std::nullopt;
  return DriveFile::InVolume(id);
}

long ImageDrive::Read(File file, char* data, std::size_t size, bool, std::string& reason) {
  std::size_t count = 0;
  if (!Succeeded(volume_.Read(file.volume_file(), data, size, count), reason)) return -1;
  return static_cast<long>(count);
}

long ImageDrive::Write(File file, const char* data, std::size_t size, bool, std::string& reason) {
  std::size_t count = 0;
  FatError error = volume_.Write(file.volume_file(), data, size, count);
  if (count > 0) return static_cast<long>(count);
  // No room is told as a device that took none of the bytes.
  if (error == FatError::kNoRoom) return 0;
  return Succeeded(error, reason) ? 0 : -1;
}

dosfs::CommitResult ImageDrive::Commit(File file, std::string& reason) {
  return Succeeded(volume_.Commit(file.volume_file()), reason) ? dosfs::CommitResult::kDone
                                                                   : dosfs::CommitResult::kFailed;
}

bool ImageDrive::Seek(File file, std::uint64_t offset, std::string& reason) {
  if (offset > 0xFFFFFFFFu) return Succeeded(FatError::kTooLarge, reason);
  return Succeeded(volume_.Seek(file.volume_file(), static_cast<std::uint32_t>(offset)), reason);
}

dosfs::CommitResult ImageDrive::CommitFolder(const Place&, std::string& reason) {
  if (!writable_) return dosfs::CommitResult::kNotSupported;
  return Succeeded(volume_.CommitAll(), reason) ? dosfs::CommitResult::kDone
                                                : dosfs::CommitResult::kFailed;
}

bool ImageDrive::Stamp(File, dosfs::FileStamp&) {
  // The word lists, the only files read twice, are in the data folder,
  // which is always a host folder: an image's files need no stamp.
  return false;
}

bool ImageDrive::Close(File file, std::string& reason) {
  return Succeeded(volume_.Close(file.volume_file()), reason);
}

bool ImageDrive::Move(const Place& from, const Place& to, std::string& reason) {
  fatfs::FoundEntry found;
  if (!MayWrite(reason) || !Located(from, found, reason)) return false;
  return Succeeded(volume_.Rename(found.slot, to.name), reason);
}

bool ImageDrive::Remove(const Place& place, std::string& reason) {
  fatfs::FoundEntry found;
  if (!MayWrite(reason) || !Located(place, found, reason)) return false;
  return Succeeded(volume_.Remove(found.slot), reason);
}

LockResult ImageDrive::Lock(bool wait, std::string& reason) {
  LockResult result = system_.Lock(path_, wait, reason);
  // What was read before the lock may be another run's half-made changes.
  if (result == LockResult::kLocked) volume_.Forget();
  return result;
}

bool ImageDrive::ReadyForWriting(bool after_cut, std::string& reason) {
  if (!MayWrite(reason) || !Succeeded(volume_.CheckForWriting(), reason)) return false;
  // Without a cut run to account for them, clusters that nothing holds are
  // not the program's own: no repair of a later cut may free them, so the
  // drive is not written.
  return after_cut || Succeeded(volume_.FindLostClusters(), reason);
}

bool ImageDrive::DropTwin(const Place& keep, const Place& drop, std::string& reason) {
  reason.clear();
  fatfs::FoundEntry kept;
  fatfs::FoundEntry dropped;
  if (!MayWrite(reason) || !Located(keep, kept, reason) || !Located(drop, dropped, reason)) return false;
  const FatError error = volume_.DropTwin(kept.slot, dropped.slot);
  if (error == FatError::kNotTwins) return false;
  return Succeeded(error, reason);
}

bool ImageDrive::Repair(std::string& reason) {
  if (!writable_) return true;
  return Succeeded(volume_.Repair(), reason);
}

bool ImageDrive::HoldsSystemFiles() {
  bool holds = true;
  return volume_.HoldsSystemFiles(holds) != FatError::kNone || holds;
}

}  // namespace host
