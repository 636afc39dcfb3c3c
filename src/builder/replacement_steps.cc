#include "builder/replacement_steps.h"

#include "builder/boot_files.h"
#include "builder/whole_file.h"
#include "dosfs/program_end.h"
#include "textio/number_text.h"
#include "textio/text_helpers.h"

namespace builder {

namespace {

using dosfs::CommitResult;
using Result = Finished::Result;

bool Committed(dosfs::DosFiles& files, std::string_view path) {
  return files.CommitFolder(path) != CommitResult::kFailed;
}

// Renames and commits the change.
bool Move(dosfs::DosFiles& files, std::string_view from, std::string_view to) {
  return files.Rename(from, to) && Committed(files, to);
}

// The first of STARTWR`which`.`extension`, then STARTWR`which` with the
// extension's first letter and 01 to 99, that nothing on drive A is called
// in any case and no other name of `slot` is.
std::string FreeName(dosfs::DosFiles& files, const RecordSlot& slot, char which,
                     std::string_view extension) {
  std::string name = textio::Joined({"STARTWR", std::string_view(&which, 1), ".", extension});
  for (int number = 0; number < 100; ++number) {
    if (number > 0) {
      name[10] = static_cast<char>('0' + number / 10);
      name[11] = static_cast<char>('0' + number % 10);
    }
    bool listed = false;
    for (const ReplacedNames& file : slot.files) {
      listed = listed || name == file.fresh || name == file.kept;
    }
    if (!listed && !files.Exists(OnFloppy(name))) return name;
  }
  return "";
}

// The steps of finishing one record, each taken only where the files are
// what the record says; the first refused step or stop ends them (while
// the swap is undone, a refused step ends only its boot file's), a failed
// commit does not.
class Finisher {
 public:
  Finisher(dosfs::DosFiles& files, dosfs::DriveCoordination& drive, const RecordSlot& slot)
      : files_(files), drive_(drive), slot_(slot) {}

  Finished Run() {
    switch (slot_.phase) {
      case Phase::kWriting:
        for (const ReplacedNames& names : slot_.files) {
          const OnFloppy fresh(names.fresh);
          if (Stands(fresh) && NoLink(fresh)) Remove(fresh);
        }
        break;
      case Phase::kSwapping:
        // Newest first: the system file may be part-way, the start-up file whole.
        at_ = 1;
        PutBack(slot_.files[1]);
        NextFile();
        at_ = 0;
        PutBack(slot_.files[0]);
        break;
      case Phase::kDone:
        for (const ReplacedNames& names : slot_.files) {
          const OnFloppy kept(names.kept);
          if (names.replaces && Stands(kept) && Holds(kept, names.old_sum, true)) Remove(kept);
        }
        break;
    }
    Commit(kStartupFile.destination);
    if (!refused_.path.empty() && finished_.result != Result::kStopped) {
      finished_.result = refused_.result;
      finished_.path = std::move(refused_.path);
      finished_.reason = std::move(refused_.reason);
    }
    return finished_;
  }

  Finished Mend() {
    if (slot_.phase == Phase::kSwapping && slot_.summed) {
      for (const ReplacedNames& names : slot_.files) MendTwins(names);
    }
    return finished_;
  }

 private:
  bool going() const {
    return finished_.result == Result::kDone || finished_.result == Result::kUncommitted;
  }

  void Fail(Result result, std::string_view path, dosfs::Reason why = {}) {
    if (!going()) return;
    finished_.result = result;
    finished_.path = std::string(path);
    finished_.reason = why;
    if (at_ >= 0) finished_.refusals[at_] = std::move(why);
  }

  // While the swap is undone, a refused step ends the steps of its boot
  // file, not those of the other, whose old file still comes back: another
  // program may hold one file a while, not the other, and the pair on the
  // floppy is then as it was, but for what is left for the next run. The
  // first refusal is what the finishing reports; a stop ends everything.
  void NextFile() {
    if (finished_.result != Result::kFailed) return;
    if (refused_.path.empty()) {
      refused_.result = finished_.result;
      refused_.path = std::move(finished_.path);
      refused_.reason = std::move(finished_.reason);
    }
    // The refusals of each file stay with the finishing.
    finished_.result = Result::kDone;
    finished_.path.clear();
    finished_.reason = {};
  }

  bool Stands(std::string_view path) { return going() && files_.ExistsExactly(path); }

  // Whether the file at `path` holds what the record says it does; where
  // not, the user is told, and nothing more is touched. A file `to_remove`
  // may also be empty: a removal cut short on a FAT disk empties the file
  // before its name goes, and an empty file loses nothing.
  bool Holds(std::string_view path, const FileSum& expected, bool to_remove = false) {
    if (!going() || !slot_.summed) return going();
    FileSum sum;
    dosfs::Reason why;
    if (SumUpFile(files_, path, sum, &why) != WholeFile::kRead) {
      Fail(Result::kFailed, path, std::move(why));
      return false;
    }
    if (sum == expected || (to_remove && sum.length == 0)) return true;
    Stop(path, {" is not the file a:\\STARTWR.REC names (", textio::Decimal(expected.length),
                " bytes, checksum ", textio::Hex(expected.checksum),
                "): put the floppy right, then remove STARTWR.REC"});
    return false;
  }

  // A temporary of the program's is never a link: one that is was put
  // there by someone else, and is not followed.
  bool NoLink(std::string_view path) {
    if (!dosfs::kSharedDrives || !going() || !drive_.IsLink(path)) return going();
    Stop(path, {" is a symbolic link; not followed: remove it"});
    return false;
  }

  // Tells the user "startwright: `path``rest`" and touches nothing more.
  void Stop(std::string_view path, std::initializer_list<std::string_view> rest) {
    files_.platform().explainer->Tell(
        textio::Joined({"startwright: ", path, textio::Joined(rest)}));
    Fail(Result::kStopped, path);
  }

  void Commit(std::string_view path) {
    if (going() && !Committed(files_, path) && finished_.result == Result::kDone) {
      finished_.result = Result::kUncommitted;
      finished_.path = std::string(path);
      finished_.reason = files_.TakeReason();
    }
  }

  // `step` is the boot file a refused rename is told as.
  void Rename(std::string_view from, std::string_view to, std::string_view step) {
    if (!going()) return;
    if (!files_.Rename(from, to)) return Fail(Result::kFailed, step, files_.TakeReason());
    Commit(to);
  }

  void Remove(std::string_view path) {
    if (going() && !files_.Remove(path)) Fail(Result::kFailed, path, files_.TakeReason());
  }

  // Puts one boot file's old version back, from wherever the swap left it.
  void PutBack(const ReplacedNames& names) {
    const OnFloppy destination(names.destination);
    const OnFloppy fresh(names.fresh);
    const OnFloppy kept(names.kept);
    // Without its temporary, the new file stands at the destination, unless
    // putting back got through already: then nothing is kept aside, or,
    // where nothing stood before, nothing stands at the destination.
    if (going() && !files_.ExistsExactly(fresh)) {
      if (!Stands(names.replaces ? kept : destination)) return;
      if (Holds(destination, names.new_sum)) Rename(destination, fresh, destination);
    }
    if (names.replaces && going() && !files_.ExistsExactly(destination) && Stands(kept) &&
        Holds(kept, names.old_sum)) {
      Rename(kept, destination, destination);
    }
    if (Stands(fresh) && NoLink(fresh) && Holds(fresh, names.new_sum, true)) Remove(fresh);
  }

  // Where a rename that was cut short left two names on one file (the
  // destination and a temporary, holding what the record says), keeps the
  // destination's. A platform that cannot see that the two are one file
  // stops here: the user mends the disk.
  void MendTwins(const ReplacedNames& names) {
    const OnFloppy destination(names.destination);
    const OnFloppy fresh(names.fresh);
    const OnFloppy kept(names.kept);
    if (!Stands(destination) || !Stands(fresh) || (names.replaces && !Stands(kept))) return;
    FileSum at_destination;
    if (SumUpFile(files_, destination, at_destination) != WholeFile::kRead) return;
    if (at_destination == names.new_sum && Twin(destination, fresh, names.new_sum)) return;
    if (names.replaces && at_destination == names.old_sum) Twin(destination, kept, names.old_sum);
  }

  // True when `other` was `destination`'s twin and is gone, or when the
  // finishing stopped.
  bool Twin(std::string_view destination, std::string_view other, const FileSum& sum) {
    if (!NoLink(other)) return true;
    FileSum at_other;
    if (SumUpFile(files_, other, at_other) != WholeFile::kRead || at_other != sum) return false;
    switch (drive_.DropTwin(destination, other)) {
      case dosfs::Twins::kDropped: return true;
      case dosfs::Twins::kNotTwins: return false;
      case dosfs::Twins::kUnseen: break;
    }
    Stop(destination, {" and ", other,
                       " share their clusters (a rename was cut short): run the host startwright "
                       "on the image, or chkdsk /f"});
    return true;
  }

  dosfs::DosFiles& files_;
  dosfs::DriveCoordination& drive_;
  const RecordSlot& slot_;
  int at_ = -1;  // the kind of the boot file whose steps are taken, while the swap is undone
  Finished finished_;
  Finished refused_;  // the first refused step, where the steps went on past it
};

}  // namespace

OnFloppy::OnFloppy(std::string_view name) : text_{'a', ':', '\\'}, size_(3) {
  // A longer name is none a record can hold: it is cut, and leads nowhere.
  for (char c : name) {
    if (size_ < sizeof text_) text_[size_++] = c;
  }
}

bool ChooseNames(dosfs::DosFiles& files, RecordSlot& slot) {
  const BootFile* boot_files[] = {&kStartupFile, &kSystemFile};
  for (std::size_t at = 0; at < 2; ++at) {
    ReplacedNames& names = slot.files[at];
    names.destination = files.FoundName(boot_files[at]->destination);
    names.replaces = !names.destination.empty();
    if (!names.replaces) names.destination = std::string(boot_files[at]->destination.substr(3));
    const char which = static_cast<char>('1' + at);
    names.fresh = FreeName(files, slot, which, "NEW");
    names.kept = FreeName(files, slot, which, "OLD");
    if (names.fresh.empty() || names.kept.empty()) return false;
  }
  return true;
}

bool SwapIn(dosfs::DosFiles& files, const ReplacedNames& names, bool last, dosfs::Reason& why) {
  const OnFloppy destination(names.destination);
  if ((names.replaces && !Move(files, destination, OnFloppy(names.kept))) ||
      !files.Rename(OnFloppy(names.fresh), destination)) {
    why = files.TakeReason();
    return false;
  }
  if (last) dosfs::ProgramEnd::HoldInterrupts(true);
  if (Committed(files, destination)) return true;
  why = files.TakeReason();
  return false;
}

Finished MendCutRenames(dosfs::DosFiles& files, dosfs::DriveCoordination& drive,
                        const RecordSlot& slot) {
  return Finisher(files, drive, slot).Mend();
}

Finished FinishReplacement(dosfs::DosFiles& files, dosfs::DriveCoordination& drive,
                           const RecordSlot& slot) {
  return Finisher(files, drive, slot).Run();
}

bool RemoveKeptFiles(dosfs::DosFiles& files, const RecordSlot& slot, std::string& failed,
                     dosfs::Reason& why) {
  bool removed = false;
  for (const ReplacedNames& names : slot.files) {
    if (!names.replaces) continue;
    const OnFloppy kept(names.kept);
    if (files.Remove(kept)) {
      removed = true;
      continue;
    }
    dosfs::Failure refused = files.TakeFailure(dosfs::Action::kRemove, kept);
    if (!files.ExistsExactly(kept)) continue;
    files.platform().explainer->Explain(refused);
    if (!failed.empty()) continue;
    failed = std::string(kept.view());
    why = std::move(refused.reason);
  }
  if (removed && !Committed(files, kStartupFile.destination) && failed.empty()) {
    failed = std::string(kStartupFile.destination);
    why = files.TakeReason();
  }
  return failed.empty();
}

}  // namespace builder
