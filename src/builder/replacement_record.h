#ifndef STARTWRIGHT_BUILDER_REPLACEMENT_RECORD_H_
#define STARTWRIGHT_BUILDER_REPLACEMENT_RECORD_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "builder/record_format.h"
#include "dosfs/dos_files.h"
#include "dosfs/drive_coordination.h"

namespace builder {

// The record's name, the same everywhere and in every version, and the
// name it is written under before it takes that one: a file at the
// record's name is always a whole record, or not one of the program's.
inline constexpr std::string_view kRecordPath = "a:\\STARTWR.REC";
inline constexpr std::string_view kPendingRecordPath = "a:\\STARTWR.RE_";

// What stands at the record's name, or at the name it is written under.
struct FoundRecord {
  enum class Kind {
    kNone,
    kValid,
    kNotARecord,  // a file that holds no whole record: a user's
    kUnreadable,  // something stands there that cannot be opened or read
    kLink,        // a link, which is never followed
  };
  Kind kind = Kind::kNone;
  RecordSlot slot;
  std::string path;   // spelled as the drive keeps it
  std::string bytes;  // what the file holds, as read
  dosfs::Reason reason;  // why it could not be opened or read, where kUnreadable
};
FoundRecord ReadRecord(dosfs::DosFiles& files, dosfs::DriveCoordination& drive,
                       std::string_view path = kRecordPath);

// Removes the record at `path` (spelled as it stands) by way of the pending
// name, so that a removal cut short leaves no half-removed file at the
// record's name that a later run would take for a user's, and commits the
// removal. Returns a failure with an empty path, or the refused removal
// (or commit) of what is left.
dosfs::Failure RemoveRecord(dosfs::DosFiles& files, std::string_view path);

// This invocation's own record of its replacement of the boot files. Each
// change is committed before the caller takes its next step.
class ReplacementRecord {
 public:
  enum class Made {
    kMade,
    kTaken,   // another invocation holds the record, or is making its own: wait
    kFailed,  // it cannot be made, written, committed or read back; nothing is left
  };

  explicit ReplacementRecord(dosfs::DosFiles& files) : files_(files) {}
  ReplacementRecord(const ReplacementRecord&) = delete;
  ReplacementRecord& operator=(const ReplacementRecord&) = delete;

  // The slot a record about to be made is to say, empty, for the caller to
  // fill in before Create.
  RecordSlot& Draft();
  // Makes the record, saying what Draft was given: written whole under the
  // pending name, committed, then given the record's name where nothing
  // stands there.
  Made Create();
  // Says the replacement has got to `phase`, with `swapped` boot files in
  // place, and what the files hold where that was given; false when that
  // cannot be written and committed: the record then says what it said
  // before, or, where the write reached the disk, the new phase.
  bool Advance(Phase phase, int swapped = 0);
  // Whether the last Advance wrote its slot whole, committed or not: the
  // record may then say what it was to say.
  bool written() const { return written_; }
  // What the boot file at `at` holds, new and old, for the next Advance.
  void SetSums(std::size_t at, const FileSum& new_sum, const FileSum& old_sum);
  // Removes the record, the very last change of a replacement: renamed to
  // the pending name first, so that a removal cut short leaves a name that
  // no later run takes for a user's file. Returns a failure with an empty
  // path, or the refused step, on what is left.
  dosfs::Failure Remove();
  // Leaves the record as it stands, for the next invocation to finish.
  void Keep();
  // Removes what this invocation has made of its record so far, where the
  // replacement has not begun: on the way out of a run cut short.
  void GiveUp();

  // True from the record's creation until it is removed or left for the
  // next invocation.
  bool made() const { return state_ == State::kStanding; }
  // True while a file of this invocation stands at the pending name.
  bool pending() const { return state_ == State::kPending; }
  const RecordSlot& slot() const { return slot_; }
  // The step that failed, on its file, where Create or Advance failed.
  const dosfs::Failure& failure() const { return failure_; }

 private:
  enum class State { kNone, kPending, kStanding };

  // False when a step is refused; write_refusal_ then holds its reason.
  bool WriteAndCommit(std::string_view bytes, std::size_t offset);
  bool ReadsBackAs(std::string_view bytes, dosfs::Reason* why = nullptr);
  Made Placed(std::string_view bytes);
  // Gives up what was made, with `path` as the file whose step failed for
  // `why`.
  Made Fail(std::string_view path, dosfs::Reason why);

  dosfs::DosFiles& files_;
  dosfs::Handle handle_ = dosfs::kNoHandle;
  // Where the next write on handle_ lands, as far as is known: a write
  // there needs no seek first.
  std::size_t position_ = 0;
  bool position_known_ = false;
  State state_ = State::kNone;
  RecordSlot slot_;
  bool sums_given_ = false;
  bool written_ = false;
  dosfs::Failure failure_;
  dosfs::Reason write_refusal_;
};

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_REPLACEMENT_RECORD_H_
