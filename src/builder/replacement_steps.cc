#include "builder/replacement_steps.h"

#include "builder/boot_files.h"

namespace builder {

namespace {

using dosfs::CommitResult;

bool Committed(dosfs::DosFiles& files, const std::string& path) {
  return files.CommitFolder(path) != CommitResult::kFailed;
}

// Renames and commits the change.
bool Move(dosfs::DosFiles& files, const std::string& from, const std::string& to) {
  return files.Rename(from, to) && Committed(files, to);
}

bool RemoveIfThere(dosfs::DosFiles& files, const std::string& path) {
  return !files.ExistsExactly(path) || files.Remove(path);
}

// The first of `base`.`extension`, then `base`.`first letter`01 to 99, that
// nothing on drive A is called in any case and no other name of `slot` is.
std::string FreeName(dosfs::DosFiles& files, const RecordSlot& slot, std::string base,
                     std::string extension) {
  for (int number = 0; number < 100; ++number) {
    std::string name = base + "." + extension;
    if (number > 0) {
      name = base + "." + extension.substr(0, 1) + static_cast<char>('0' + number / 10) +
             static_cast<char>('0' + number % 10);
    }
    bool listed = false;
    for (const ReplacedNames& file : slot.files) {
      listed = listed || name == file.fresh || name == file.kept;
    }
    if (!listed && !files.Exists(OnFloppy(name))) return name;
  }
  return "";
}

// Puts one boot file's old version back, from wherever the swap left it.
bool PutBack(dosfs::DosFiles& files, const ReplacedNames& names) {
  const std::string destination = OnFloppy(names.destination);
  const std::string fresh = OnFloppy(names.fresh);
  const std::string kept = OnFloppy(names.kept);
  // Without its temporary, the new file stands at the destination, unless
  // putting back got through already: then nothing is kept aside, or, where
  // nothing stood before, nothing stands at the destination.
  if (!files.ExistsExactly(fresh)) {
    const bool new_one_stands =
        names.replaces ? files.ExistsExactly(kept) : files.ExistsExactly(destination);
    if (!new_one_stands) return true;
    if (!Move(files, destination, fresh)) return false;
  }
  if (names.replaces && !files.ExistsExactly(destination) && files.ExistsExactly(kept) &&
      !Move(files, kept, destination)) {
    return false;
  }
  return RemoveIfThere(files, fresh);
}

}  // namespace

std::string OnFloppy(const std::string& name) { return "a:\\" + name; }

bool ChooseNames(dosfs::DosFiles& files, RecordSlot& slot) {
  const BootFile* boot_files[] = {&kStartupFile, &kSystemFile};
  for (int at = 0; at < 2; ++at) {
    ReplacedNames& names = slot.files[at];
    names.destination = files.FoundName(boot_files[at]->destination);
    names.replaces = !names.destination.empty();
    if (!names.replaces) names.destination = std::string(boot_files[at]->destination.substr(3));
    const std::string base = "STARTWR" + std::string(1, static_cast<char>('1' + at));
    names.fresh = FreeName(files, slot, base, "NEW");
    names.kept = FreeName(files, slot, base, "OLD");
    if (names.fresh.empty() || names.kept.empty()) return false;
  }
  return true;
}

bool SwapIn(dosfs::DosFiles& files, const ReplacedNames& names) {
  const std::string destination = OnFloppy(names.destination);
  return (!names.replaces || Move(files, destination, OnFloppy(names.kept))) &&
         Move(files, OnFloppy(names.fresh), destination);
}

std::string FinishReplacement(dosfs::DosFiles& files, const RecordSlot& slot) {
  switch (slot.phase) {
    case Phase::kWriting:
      for (const ReplacedNames& names : slot.files) {
        if (!RemoveIfThere(files, OnFloppy(names.fresh))) return OnFloppy(names.fresh);
      }
      break;
    case Phase::kSwapping:
      // Newest first: the system file may be part-way, the start-up file whole.
      for (int at = 1; at >= 0; --at) {
        if (!PutBack(files, slot.files[at])) return OnFloppy(slot.files[at].destination);
      }
      break;
    case Phase::kDone:
      for (const ReplacedNames& names : slot.files) {
        if (names.replaces && !RemoveIfThere(files, OnFloppy(names.kept))) {
          return OnFloppy(names.kept);
        }
      }
      break;
  }
  const std::string floppy(kStartupFile.destination);
  return Committed(files, floppy) ? "" : floppy;
}

bool RemoveKeptFiles(dosfs::DosFiles& files, const RecordSlot& slot) {
  bool all_gone = true;
  std::string removed;
  for (const ReplacedNames& names : slot.files) {
    if (!names.replaces) continue;
    const std::string kept = OnFloppy(names.kept);
    if (files.Remove(kept)) {
      removed = kept;
      continue;
    }
    files.ExplainFailure(dosfs::Action::kRemove, kept);
    all_gone = false;
  }
  // A removal that may not have reached the disk is told like one that
  // failed, and the record stays for the next run.
  if (!removed.empty() && !Committed(files, removed)) {
    files.ExplainFailure(dosfs::Action::kRemove, removed);
    return false;
  }
  return all_gone;
}

}  // namespace builder
