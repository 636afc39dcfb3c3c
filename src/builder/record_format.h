#ifndef STARTWRIGHT_BUILDER_RECORD_FORMAT_H_
#define STARTWRIGHT_BUILDER_RECORD_FORMAT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "builder/file_sum.h"

namespace builder {

// How far a replacement of the boot files has got.
enum class Phase {
  kWriting,   // the fresh files are being written; the old ones stand
  kSwapping,  // the fresh files are being put in place, one boot file after the other
  kDone,      // both new files stand; the kept old ones are to go
};

// The names one boot file's replacement uses in the root of drive A, each
// spelled exactly as it stands there (or is to stand), and, from the swap
// on, what the files under them hold.
struct ReplacedNames {
  std::string destination;  // the file replaced, or the program's spelling where none stood
  bool replaces = false;    // whether a file stood at the destination
  std::string fresh;        // the temporary the new file is written into
  std::string kept;         // where the old file waits while the new one takes its place
  FileSum new_sum;          // the new file as written
  FileSum old_sum;          // the old file as found, where one stood
};

// What one slot of a record says.
struct RecordSlot {
  std::uint32_t sequence = 0;
  std::string owner;  // the owner's mark, lines each ended by a line feed; empty from DOS
  Phase phase = Phase::kWriting;
  int swapped = 0;  // while swapping: how many boot files stand in place
  // Whether the files' sums are known: from the swap on, in every record
  // this version writes; never in a record of an earlier version.
  bool summed = false;
  std::array<ReplacedNames, 2> files;
};

// The record's fixed first line.
inline constexpr std::string_view kRecordMagic = "STARTWRIGHT REPLACEMENT RECORD\r\n";
// A record is two sectors, each the magic line and one slot: a sector that
// a crash tears leaves the other whole.
inline constexpr std::size_t kSlotBytes = 512;
inline constexpr std::size_t kRecordBytes = 2 * kSlotBytes;
// Every name a record lists is a DOS name of at most this many characters.
inline constexpr std::size_t kLongestRecordedName = 12;
// No record of any version comes near this; a longer file is not one.
inline constexpr std::size_t kLongestRecord = 16384;

// The sector that holds `slot`: the magic line, the slot and its checksum,
// kSlotBytes in all; empty where the slot does not fit.
std::string EncodeSlot(const RecordSlot& slot);
// A record as it is made: both sectors saying `slot`, as sequence 0 and 1;
// empty where the slot does not fit.
std::string EncodeNewRecord(const RecordSlot& slot);
// Where the slot for `sequence` stands in the record: the two take turns.
std::size_t SlotOffset(std::uint32_t sequence);

enum class RecordKind {
  kValid,
  kNotARecord,  // anything else: no whole slot, or not a record at all
};
struct DecodedRecord {
  RecordKind kind = RecordKind::kNotARecord;
  RecordSlot slot;  // the newest whole slot, when valid
};
// Reads a record of this version, or of the earlier one whose two slots
// follow one magic line and have the size of the longest slot they can say.
DecodedRecord DecodeRecord(std::string_view bytes);
// The same, the newest whole slot read into `slot`.
RecordKind DecodeRecordInto(std::string_view bytes, RecordSlot& slot);

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_RECORD_FORMAT_H_
