#ifndef STARTWRIGHT_BUILDER_REPLACEMENT_RECORD_H_
#define STARTWRIGHT_BUILDER_REPLACEMENT_RECORD_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "builder/record_format.h"
#include "dosfs/dos_files.h"

namespace builder {

// The record's name, the same everywhere and in every version.
inline constexpr std::string_view kRecordPath = "a:\\STARTWR.REC";

// What stands at the record's name when a run takes the floppy.
struct FoundRecord {
  enum class Kind {
    kNone,
    kValid,
    kTorn,
    kNotARecord,
    kUnreadable,  // something stands there that cannot be opened or read
  };
  Kind kind = Kind::kNone;
  RecordSlot slot;
  std::string path;  // the record's path, spelled as the drive keeps it
};
FoundRecord ReadRecord(dosfs::DosFiles& files);

// This invocation's own record of its replacement of the boot files. Each
// change is committed before the caller takes its next step.
class ReplacementRecord {
 public:
  enum class Made {
    kMade,
    kTaken,   // another invocation made its record first
    kFailed,  // it cannot be made, written, committed or read back; nothing is left
  };

  explicit ReplacementRecord(dosfs::DosFiles& files) : files_(files) {}
  ReplacementRecord(const ReplacementRecord&) = delete;
  ReplacementRecord& operator=(const ReplacementRecord&) = delete;

  // Makes the record, saying `slot`, and commits it with its name.
  Made Create(const RecordSlot& slot);
  // Says the replacement has got to `phase`; false when that cannot be
  // written and committed: the record then says what it said before.
  bool Advance(Phase phase, int swapped = 0);
  // Removes the record, the very last change of a replacement.
  bool Remove();
  // Leaves the record as it stands, for the next invocation to finish.
  void Keep();

  // True from the record's creation until it is removed or left for the
  // next invocation.
  bool made() const { return made_; }
  const RecordSlot& slot() const { return slot_; }

 private:
  bool WriteAndCommit(std::string_view bytes, std::size_t offset);
  bool ReadsBackAs(std::string_view bytes);
  void GiveUp();

  dosfs::DosFiles& files_;
  dosfs::Handle handle_ = dosfs::kNoHandle;
  // Where the next write on handle_ lands, as far as is known: a write
  // there needs no seek first.
  std::size_t position_ = 0;
  bool position_known_ = false;
  bool made_ = false;
  RecordSlot slot_;
  std::size_t slot_size_ = 0;
};

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_REPLACEMENT_RECORD_H_
