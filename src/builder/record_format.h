#ifndef STARTWRIGHT_BUILDER_RECORD_FORMAT_H_
#define STARTWRIGHT_BUILDER_RECORD_FORMAT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace builder {

// How far a replacement of the boot files has got.
enum class Phase {
  kWriting,   // the fresh files are being written; the old ones stand
  kSwapping,  // the fresh files are being put in place, one boot file after the other
  kDone,      // both new files stand; the kept old ones are to go
};

// The names one boot file's replacement uses in the root of drive A, each
// spelled exactly as it stands there (or is to stand).
struct ReplacedNames {
  std::string destination;  // the file replaced, or the program's spelling where none stood
  bool replaces = false;    // whether a file stood at the destination
  std::string fresh;        // the temporary the new file is written into
  std::string kept;         // where the old file waits while the new one takes its place
};

// What one slot of a record says.
struct RecordSlot {
  std::uint32_t sequence = 0;
  std::string owner;  // the owner's mark, lines each ended by a line feed; empty from DOS
  Phase phase = Phase::kWriting;
  int swapped = 0;  // while swapping: how many boot files stand in place
  std::array<ReplacedNames, 2> files;
};

// The record's fixed first line.
inline constexpr std::string_view kRecordMagic = "STARTWRIGHT REPLACEMENT RECORD\r\n";
// No record the program writes comes near this; a longer file is not one.
inline constexpr std::size_t kLongestRecord = 16384;

// The size of each slot of a record whose slots say what `slot` says, in any
// phase: a record's slots all have one size, so that each is written in
// place over the older one.
std::size_t SlotSizeFor(const RecordSlot& slot);
// The slot's text, padded to `slot_size` bytes and ended by its checksum.
std::string EncodeSlot(const RecordSlot& slot, std::size_t slot_size);
// A record as it is made: the magic line and both slots saying `slot`, as
// sequence 0 and 1.
std::string EncodeNewRecord(const RecordSlot& slot);
// Where the slot for `sequence` stands in the record: the two slots take
// turns, so that a write torn by a crash leaves the other one whole.
std::size_t SlotOffset(std::uint32_t sequence, std::size_t slot_size);

enum class RecordKind {
  kValid,
  kTorn,        // empty, or the magic line with no whole slot: a creation cut short
  kNotARecord,  // something else stands at the record's name
};
struct DecodedRecord {
  RecordKind kind = RecordKind::kNotARecord;
  RecordSlot slot;  // the newest whole slot, when valid
  std::size_t slot_size = 0;
};
DecodedRecord DecodeRecord(std::string_view bytes);

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_RECORD_FORMAT_H_
