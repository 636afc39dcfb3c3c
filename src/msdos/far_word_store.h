#ifndef STARTWRIGHT_MSDOS_FAR_WORD_STORE_H_
#define STARTWRIGHT_MSDOS_FAR_WORD_STORE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dosfs/far_word_lists.h"
#include "msdos/far_address.h"
#include "msdos/far_chunks.h"

namespace msdos {

// Word lists in the memory beyond the program's segment. That memory is
// reached only through `Memory`, which loads FS or GS with a segment and
// reads or writes at offsets from it that must stay at most FFFFh:
//
//   void UseFs(std::uint16_t segment);
//   std::uint8_t FsByte(std::uint32_t offset);
//   std::uint16_t FsWord(std::uint32_t offset);
//   void SetFsByte(std::uint32_t offset, std::uint8_t value);
//   void SetFsWord(std::uint32_t offset, std::uint16_t value);
//   void UseGs(std::uint16_t segment);
//   std::uint16_t GsWord(std::uint32_t offset);
//   // Whether the `count` (> 0) bytes at GS:offset are those of `text`.
//   bool GsHolds(std::uint32_t offset, const unsigned char* text, std::uint16_t count);
//   void Clear(FarPiece piece);                  // zero bytes
//   void Copy(FarPiece to, const char* from);   // from the program's segment
//
// The DOS program's Memory does that with the processor's segment
// registers, the host tests' with an emulated megabyte, so that the host
// runs the same code.
//
// Each list owns chunks of its own (FarChunks), in which it places, one
// after the other:
// - a table of 4,096 buckets, chosen by a hash of a word's first three
//   bytes, each the segment of the first record of its chain (0: none);
// - the records of the words of three bytes or more, each at the start of
//   a paragraph, so that one segment names it: the segment of the next
//   record of its bucket (0 at the end), the word's length, the word;
// - where the list has words of one or two bytes, a bit for each byte
//   value and a bit for each pair of bytes (8 KB), set for those words.
// At each position of a text its next three bytes give a bucket; an empty
// one, as most are, rejects the position with one load, and a full one
// compares only its few words.
template <typename Memory>
class FarWordStore : public dosfs::FarWordLists {
 private:
  static constexpr std::uint32_t kRecordHeader = 4;  // the next record, the length

 public:
  static constexpr List kMostLists = 8;
  // A record and its word stay within one segment.
  static constexpr std::size_t kLongestWord = kLargestOffset + 1 - kRecordHeader;

  // Hands over the memory the lists live in.
  void Hold(std::uint16_t segment, std::uint32_t paragraphs) { chunks_.Hold(segment, paragraphs); }
  Memory& memory() { return memory_; }
  const FarChunks& chunks() const { return chunks_; }

  List Begin() override {
    for (List list = 0; list < kMostLists; ++list) {
      if (slots_[list].in_use) continue;
      slots_[list] = Slot{};
      slots_[list].in_use = true;
      std::uint16_t table = Take(list, ParagraphsFor(kTableBytes));
      if (table == 0) {
        Release(list);
        return kNoList;
      }
      ClearBlock(table, kTableBytes);
      slots_[list].table = table;
      return list;
    }
    return kNoList;
  }

  bool Add(List list, std::string_view word) override {
    if (!Holds(list) || slots_[list].finished) return false;
    if (word.empty()) {
      slots_[list].has_empty = true;
      return true;
    }
    if (word.size() < kKeyBytes ? AddShort(list, word) : AddLong(list, word)) return true;
    Release(list);
    return false;
  }

  bool Finish(List list) override {
    if (!Holds(list) || slots_[list].finished) return false;
    slots_[list].finished = true;
    return true;
  }

  bool FoundIn(List list, std::string_view text) override {
    if (!Holds(list) || !slots_[list].finished) return false;
    const Slot& slot = slots_[list];
    if (slot.has_empty) return true;
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = at + text.size();
    if (slot.shorts != 0 && ShortFound(slot.shorts, at, end)) return true;
    return slot.has_long && LongFound(slot.table, at, end);
  }

  void Release(List list) override {
    if (!Holds(list)) return;
    chunks_.GiveBack(OwnerOf(list));
    slots_[list] = Slot{};
  }

 private:
  static constexpr std::uint32_t kKeyBytes = 3;
  static constexpr unsigned kBucketBits = 12;
  static constexpr std::uint32_t kTableBytes = 2u << kBucketBits;
  static constexpr std::uint32_t kPairBits = 1u << 16;
  static constexpr std::uint32_t kSingleBits = 1u << 8;
  static constexpr std::uint32_t kShortsBytes = (kSingleBits + kPairBits) / 8;

  struct Slot {
    bool in_use = false;
    bool finished = false;
    bool has_empty = false;
    bool has_long = false;
    std::uint16_t table = 0;   // the bucket table's segment
    std::uint16_t shorts = 0;  // the bits of the short words' segment, 0 for none
    std::uint16_t next = 0;    // where the list's next object goes
    std::uint32_t left = 0;    // paragraphs left from there in the list's last run of chunks
  };

  bool Holds(List list) const { return list >= 0 && list < kMostLists && slots_[list].in_use; }
  static FarChunks::Owner OwnerOf(List list) { return static_cast<FarChunks::Owner>(list + 1); }

  // The offset in the table of the bucket of a word whose first three
  // bytes are the low 24 bits of `key`, the first the highest.
  static std::uint32_t BucketOffset(std::uint32_t key) {
    return ((key & 0xffffff) * 0x9e3779b1u) >> (31 - kBucketBits) & ~1u;
  }

  // The segment of `paragraphs` paragraphs of the list's own memory, or 0.
  std::uint16_t Take(List list, std::uint32_t paragraphs) {
    Slot& slot = slots_[list];
    if (paragraphs > slot.left) {
      std::size_t count = (paragraphs + FarChunks::kChunkParagraphs - 1) / FarChunks::kChunkParagraphs;
      std::uint16_t run = chunks_.Take(OwnerOf(list), count);
      if (run == 0) return 0;
      slot.next = run;
      slot.left = static_cast<std::uint32_t>(count) * FarChunks::kChunkParagraphs;
    }
    std::uint16_t segment = slot.next;
    slot.next = static_cast<std::uint16_t>(slot.next + paragraphs);
    slot.left -= paragraphs;
    return segment;
  }

  void ClearBlock(std::uint16_t segment, std::uint32_t bytes) {
    ForEachPiece(LinearOf({segment, 0}), bytes, [this](FarPiece piece) { memory_.Clear(piece); });
  }

  bool AddLong(List list, std::string_view word) {
    if (word.size() > kLongestWord) return false;
    const auto length = static_cast<std::uint16_t>(word.size());
    std::uint16_t record = Take(list, ParagraphsFor(kRecordHeader + length));
    if (record == 0) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(word.data());
    std::uint32_t bucket = BucketOffset(std::uint32_t{bytes[0]} << 16 | bytes[1] << 8 | bytes[2]);
    memory_.UseFs(slots_[list].table);
    std::uint16_t next = memory_.FsWord(bucket);
    memory_.SetFsWord(bucket, record);
    memory_.UseFs(record);
    memory_.SetFsWord(0, next);
    memory_.SetFsWord(2, length);
    const char* from = word.data();
    ForEachPiece(LinearOf({record, kRecordHeader}), length, [&](FarPiece piece) {
      memory_.Copy(piece, from);
      from += piece.bytes;
    });
    slots_[list].has_long = true;
    return true;
  }

  bool AddShort(List list, std::string_view word) {
    Slot& slot = slots_[list];
    if (slot.shorts == 0) {
      std::uint16_t shorts = Take(list, ParagraphsFor(kShortsBytes));
      if (shorts == 0) return false;
      ClearBlock(shorts, kShortsBytes);
      slot.shorts = shorts;
    }
    const auto first = static_cast<unsigned char>(word[0]);
    std::uint32_t bit = word.size() == 1
                            ? first
                            : kSingleBits + (first << 8 | static_cast<unsigned char>(word[1]));
    memory_.UseFs(slot.shorts);
    memory_.SetFsByte(bit >> 3, static_cast<std::uint8_t>(memory_.FsByte(bit >> 3) | 1u << (bit & 7)));
    return true;
  }

  // With FS on the short words' bits.
  bool ShortBit(std::uint32_t bit) { return (memory_.FsByte(bit >> 3) >> (bit & 7) & 1) != 0; }

  bool ShortFound(std::uint16_t shorts, const unsigned char* at, const unsigned char* end) {
    memory_.UseFs(shorts);
    for (; at < end; ++at) {
      if (ShortBit(at[0])) return true;
      if (end - at > 1 && ShortBit(kSingleBits + (at[0] << 8 | at[1]))) return true;
    }
    return false;
  }

  // The words of three bytes or more: FS stays on the table, GS moves
  // along a bucket's records.
  bool LongFound(std::uint16_t table, const unsigned char* at, const unsigned char* end) {
    if (end - at < static_cast<std::ptrdiff_t>(kKeyBytes)) return false;
    memory_.UseFs(table);
    std::uint32_t key = at[0] << 8 | at[1];
    for (const unsigned char* last = end - kKeyBytes; at <= last; ++at) {
      key = key << 8 | at[2];
      for (std::uint16_t record = memory_.FsWord(BucketOffset(key)); record != 0;
           record = memory_.GsWord(0)) {
        memory_.UseGs(record);
        std::uint16_t length = memory_.GsWord(2);
        if (length <= end - at && memory_.GsHolds(kRecordHeader, at, length)) return true;
      }
    }
    return false;
  }

  Memory memory_;
  FarChunks chunks_;
  Slot slots_[kMostLists];
};

}  // namespace msdos

#endif  // STARTWRIGHT_MSDOS_FAR_WORD_STORE_H_
