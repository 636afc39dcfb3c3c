#include "host/drive_opening.h"

#include "fatfs/image_recognition.h"
#include "host/folder_drive.h"
#include "host/image_drive.h"
#include "host/image_refusals.h"

namespace host {

namespace {

// The drive the program writes: the others are only read, and shared.
constexpr char kWrittenDrive = 'A';

std::string OpenProblem(char letter, const std::string& path, ImageRefusal refusal,
                        const std::string& reason) {
  switch (refusal) {
    case ImageRefusal::kInUse: return path + " is in use by another program; detach it first";
    case ImageRefusal::kNoMedium: return path + " has no disk in the drive";
    case ImageRefusal::kFailed: break;
  }
  return std::string("drive ") + letter + ": '" + path + "' cannot be opened: " + reason;
}

bool SameEntry(const Identity& one, const Identity& other) {
  return one.device == other.device && one.index == other.index;
}

// Whether `path` lies in one of the folders of `map` (a drive's, or the data
// folder), at any depth: what is made there lands on that drive.
bool InADrivesFolder(const std::string& path, const DriveMap& map, HostSystem& system) {
  std::vector<Identity> folders;
  auto add = [&](const std::string& folder) {
    std::optional<Identity> identity = system.Identify(folder);
    if (identity && identity->folder) folders.push_back(*identity);
  };
  for (const auto& [letter, folder] : map.folders) add(folder);
  add(map.current_folder);
  std::string folder = system.FolderOf(path);
  std::optional<Identity> here = system.Identify(folder);
  // Up to the root, which is its own parent; the depth is bounded for a
  // system that does not say so.
  for (int depth = 0; here && depth < 256; ++depth) {
    for (const Identity& drive_folder : folders) {
      if (SameEntry(*here, drive_folder)) return true;
    }
    folder = system.JoinPath(folder, "..");
    std::optional<Identity> parent = system.Identify(folder);
    if (parent && SameEntry(*parent, *here)) break;
    here = parent;
  }
  return false;
}

// A file that holds nothing of an image, as the user is told, where an
// image was meant: for drive A the way to a fresh floppy image, unless it
// would land on a drive; for another drive, where the manual makes one.
std::string NotAnImage(char letter, const std::string& path, const fatfs::Refusal& refusal,
                       const DriveMap& map, HostSystem& system) {
  std::string line = std::string("drive ") + letter + ": '" + path +
                     "' is a file, not a folder or a disk image";
  const std::string fresh_image = FreshImageFor(refusal, path);
  if (fresh_image.empty()) return line;
  // A fresh floppy serves only as the floppy: the machine's drive must hold
  // its files.
  if (letter != kWrittenDrive) {
    return line + "; make an image of the machine's files as doc/manual.md's \"Making disk "
                  "images for an emulator\" shows";
  }
  if (InADrivesFolder(fresh_image, map, system)) return line;
  return line + "; " + NotAnImageAdvice(letter, path, fresh_image);
}

std::unique_ptr<Drive> OpenImageDrive(char letter, const std::string& path, const DriveMap& map,
                                      HostSystem& system, OpenedDrives& opened) {
  const bool writable = letter == kWrittenDrive;
  ImageRefusal refusal = ImageRefusal::kFailed;
  std::string reason;
  std::optional<ImageFile> image = system.OpenImage(path, writable, refusal, reason);
  if (!image) {
    opened.problem = OpenProblem(letter, path, refusal, reason);
    return nullptr;
  }
  auto file = std::make_unique<HostImageFile>(system, *image);
  fatfs::Recognition recognition = fatfs::RecognizeImage(*file);
  if (recognition.refusal.kind == fatfs::RefusalKind::kNotAnImage) {
    opened.problem = NotAnImage(letter, path, recognition.refusal, map, system);
    return nullptr;
  }
  if (!recognition.found) {
    const RefusalWords words = WordRefusal(recognition.refusal, path);
    opened.problem = path + " is " + words.what + "; " + words.advice;
    return nullptr;
  }
  auto drive = std::make_unique<ImageDrive>(system, path, std::move(file), recognition.layout, writable);
  // Two runs on one image, each with its own view of the FAT, would damage
  // it: a lock that can be held by neither is no lock, and refused here. One
  // another run holds is waited for later.
  if (writable && drive->Lock(/*wait=*/false, reason) == LockResult::kFailed) {
    opened.problem = std::string("drive ") + letter + ": " + path + " cannot be locked (" + reason +
                     "); two runs on it at once would damage it";
    return nullptr;
  }
  if (writable && !drive->HoldsSystemFiles()) {
    opened.notes.push_back("startwright: " + path +
                           " holds no DOS system files: the floppy will not boot until DOS is "
                           "put on it (format a: /s, or sys a:, in DOS)");
  }
  return drive;
}

}  // namespace

OpenedDrives OpenEveryDrive(const DriveMap& map, HostSystem& system) {
  OpenedDrives opened;
  for (const auto& [letter, path] : map.folders) {
    // What is not there stays a folder drive, whose files are all missing.
    std::optional<Identity> identity = system.Identify(path);
    if (!identity || identity->folder) {
      opened.drives[letter] = std::make_unique<FolderDrive>(system, path);
      continue;
    }
    std::unique_ptr<Drive> drive = OpenImageDrive(letter, path, map, system, opened);
    if (!drive) {
      opened.drives.clear();
      return opened;
    }
    opened.drives[letter] = std::move(drive);
  }
  opened.drives[0] = std::make_unique<FolderDrive>(system, map.current_folder);
  return opened;
}

Drives OpenDrives(const DriveMap& map, HostSystem& system) {
  return std::move(OpenEveryDrive(map, system).drives);
}

}  // namespace host
