#ifndef STARTWRIGHT_TESTS_SUPPORT_FAT_RUN_STEPS_H_
#define STARTWRIGHT_TESTS_SUPPORT_FAT_RUN_STEPS_H_

// The writes a run makes on a FAT volume when it replaces both boot files,
// in its order, each stopping at the first step that fails: for the tests
// and the fuzz target that cut such a run short or feed it damaged volumes.
// The record is made under a name of its own, committed, and only then
// given the record's name, so that a record cut short while it is made is
// never taken for a whole one; it goes by way of that name too.

#include <algorithm>
#include <cstddef>
#include <string>

#include "fatfs/fat_volume.h"

namespace fat_run_steps {

using fatfs::FatError;
using fatfs::FatVolume;
using fatfs::FoundEntry;

inline constexpr fatfs::DosTimestamp kStamp{0x5A21, 0x6000};

// Text of `size` letters from `seed` on, different at every offset.
inline std::string Text(std::size_t size, char seed) {
  std::string text(size, ' ');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(seed + (i * 5 + i / 61) % 26);
  return text;
}

// What a cut run leaves on the floppy for the next one: the record as it
// is made, and the record.
inline constexpr const char* kRecordDraft = "STARTWR.RE_";
inline constexpr const char* kRecordName = "STARTWR.REC";

inline const std::string kRecord = Text(300, 'r');
inline const std::string kRewritten = Text(300, 'R');
inline const std::string kNewAutoexec = Text(3000, 'A');
inline const std::string kNewConfig = Text(5000, 'C');

// Whether the files the run replaces and removes must stand (a volume the
// test made) or may be missing (a volume of any content).
enum class OldFiles { kMustStand, kMayBeMissing };

inline FatError Found(FatVolume& volume, const char* name, OldFiles old_files, FoundEntry& found) {
  if (FatError error = volume.Find(name, found); error != FatError::kNone) return error;
  return found.exists || old_files == OldFiles::kMayBeMissing ? FatError::kNone : FatError::kNotFound;
}

inline FatError WriteAll(FatVolume& volume, FatVolume::FileId id, const std::string& text) {
  for (std::size_t at = 0; at < text.size(); at += 512) {
    std::size_t count = 0;
    const std::size_t size = std::min<std::size_t>(512, text.size() - at);
    if (FatError error = volume.Write(id, text.data() + at, size, count); error != FatError::kNone) return error;
  }
  return FatError::kNone;
}

// A file made as a run makes its temporary files: with room for the long
// name of the file it will replace, its entry going to the disk with its
// data (the record names it already), written, committed and closed.
inline FatError MakeTemporary(FatVolume& volume, const char* name, const char* replaces,
                              const std::string& text, OldFiles old_files) {
  FoundEntry replaced;
  if (FatError error = Found(volume, replaces, old_files, replaced); error != FatError::kNone) return error;
  FatVolume::FileId id = 0;
  if (FatError error = volume.Create(name, fatfs::attribute::kArchive, replaced.long_name_parts,
                                     kStamp, id, /*entry_first=*/false);
      error != FatError::kNone) {
    return error;
  }
  if (FatError error = WriteAll(volume, id, text); error != FatError::kNone) return error;
  if (FatError error = volume.Commit(id); error != FatError::kNone) return error;
  return volume.Close(id);
}

// The old file, where there is one, keeps its clusters under `kept` until
// the run removes it; the fresh one takes its name.
inline FatError Replace(FatVolume& volume, const char* name, const char* fresh, const char* kept,
                        OldFiles old_files) {
  FoundEntry old_file;
  if (FatError error = Found(volume, name, old_files, old_file); error != FatError::kNone) return error;
  if (old_file.exists) {
    if (FatError error = volume.Rename(old_file.slot, kept); error != FatError::kNone) return error;
  }
  FoundEntry made;
  if (FatError error = Found(volume, fresh, OldFiles::kMustStand, made); error != FatError::kNone) return error;
  return volume.Rename(made.slot, name);
}

inline FatError RemoveNamed(FatVolume& volume, const char* name, OldFiles old_files) {
  FoundEntry found;
  if (FatError error = Found(volume, name, old_files, found); error != FatError::kNone) return error;
  return found.exists ? volume.Remove(found.slot) : FatError::kNone;
}

// The record as a run makes it: written and committed under the draft's
// name, closed, given the record's name, and opened again for its updates.
inline FatError MakeRecord(FatVolume& volume, FatVolume::FileId& record) {
  FatVolume::FileId draft = 0;
  if (FatError error = volume.Create(kRecordDraft, fatfs::attribute::kArchive, 0, kStamp, draft);
      error != FatError::kNone) {
    return error;
  }
  if (FatError error = WriteAll(volume, draft, kRecord); error != FatError::kNone) return error;
  if (FatError error = volume.Commit(draft); error != FatError::kNone) return error;
  if (FatError error = volume.Close(draft); error != FatError::kNone) return error;
  FoundEntry made;
  if (FatError error = Found(volume, kRecordDraft, OldFiles::kMustStand, made); error != FatError::kNone) {
    return error;
  }
  if (FatError error = volume.Rename(made.slot, kRecordName); error != FatError::kNone) return error;
  FoundEntry placed;
  if (FatError error = Found(volume, kRecordName, OldFiles::kMustStand, placed); error != FatError::kNone) {
    return error;
  }
  return volume.OpenForUpdate(placed, record);
}

inline FatError RecordAndTemporaries(FatVolume& volume, OldFiles old_files) {
  FatVolume::FileId record = 0;
  if (FatError error = MakeRecord(volume, record); error != FatError::kNone) return error;
  if (FatError error = MakeTemporary(volume, "STARTWR1.NEW", "AUTOEXEC.BAT", kNewAutoexec, old_files);
      error != FatError::kNone) {
    return error;
  }
  if (FatError error = MakeTemporary(volume, "STARTWR2.NEW", "CONFIG.SYS", kNewConfig, old_files);
      error != FatError::kNone) {
    return error;
  }
  if (FatError error = volume.Seek(record, 0); error != FatError::kNone) return error;
  if (FatError error = WriteAll(volume, record, kRewritten); error != FatError::kNone) return error;
  if (FatError error = volume.Commit(record); error != FatError::kNone) return error;
  return volume.Close(record);
}

// The record goes back to the draft's name before it is removed, so that
// a removal cut short never leaves an emptied file at the record's name.
inline FatError RemoveRecord(FatVolume& volume, OldFiles old_files) {
  FoundEntry found;
  if (FatError error = Found(volume, kRecordName, old_files, found); error != FatError::kNone) return error;
  if (!found.exists) return FatError::kNone;
  if (FatError error = volume.Rename(found.slot, kRecordDraft); error != FatError::kNone) return error;
  return volume.Remove(found.slot);
}

inline FatError RunReplacingBothFiles(FatVolume& volume, OldFiles old_files) {
  if (FatError error = RecordAndTemporaries(volume, old_files); error != FatError::kNone) return error;
  if (FatError error = Replace(volume, "AUTOEXEC.BAT", "STARTWR1.NEW", "STARTWR1.OLD", old_files);
      error != FatError::kNone) {
    return error;
  }
  if (FatError error = Replace(volume, "CONFIG.SYS", "STARTWR2.NEW", "STARTWR2.OLD", old_files);
      error != FatError::kNone) {
    return error;
  }
  if (FatError error = RemoveNamed(volume, "STARTWR1.OLD", old_files); error != FatError::kNone) return error;
  if (FatError error = RemoveNamed(volume, "STARTWR2.OLD", old_files); error != FatError::kNone) return error;
  if (FatError error = volume.CommitAll(); error != FatError::kNone) return error;
  if (FatError error = RemoveRecord(volume, old_files); error != FatError::kNone) return error;
  return volume.CommitAll();
}

}  // namespace fat_run_steps

#endif  // STARTWRIGHT_TESTS_SUPPORT_FAT_RUN_STEPS_H_
