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
//   void UseGs(std::uint16_t segment);
//   std::uint8_t FsByte(std::uint32_t offset);
//   void SetFsByte(std::uint32_t offset, std::uint8_t value);
//   std::uint16_t FsWord(std::uint32_t offset);
//   void SetFsWord(std::uint32_t offset, std::uint16_t value);
//   std::uint8_t GsByte(std::uint32_t offset);
//   std::uint16_t GsWord(std::uint32_t offset);
//   void SetGsWord(std::uint32_t offset, std::uint16_t value);
//   // Whether the `count` (> 0) bytes at GS:offset are those of `text`.
//   bool GsHolds(std::uint32_t offset, const unsigned char* text, std::uint16_t count);
//   void Clear(FarPiece piece);                 // zero bytes
//   void Copy(FarPiece to, const char* from);   // from the program's segment
//
// The DOS program's Memory does that with the processor's segment
// registers, the host tests' with an emulated megabyte, so that the host
// runs the same code.
//
// Each list owns chunks of its own (FarChunks), in which it places, one
// after the other, objects that each start a paragraph, so that a segment
// alone names one:
// - its table: for each byte value, whether a word of one or two bytes
//   begins with it and whether a longer one does; then a power of two of
//   buckets, each the segment of the first record of a chain: the records
//   whose first three bytes hash to that bucket. A list has 1,024 buckets
//   at first; a list of more than 256 records gets a table of at least
//   four buckets a record when it is finished;
// - a record for each word of three bytes or more: the segment of the next
//   record of its chain (0 at the end), the word's length, the word;
// - where the list has words of one or two bytes, a table of the 256 byte
//   values, each 1 where a word is that byte, else the segment of a chain
//   of the words of two bytes that begin with it (records of the next
//   segment and the second byte), else 0.
// At each position of a text, a byte that begins no word, as most do, is
// passed over with one load; otherwise its next three bytes give a bucket,
// and only the few words of that bucket are compared.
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
      return list;
    }
    return kNoList;
  }

  bool Add(List list, std::string_view word) override {
    if (!Holds(list) || slots_[list].finished) return false;
    if (word.size() < kKeyBytes ? AddShort(list, word) : AddLong(list, word)) return true;
    Release(list);
    return false;
  }

  bool Finish(List list) override {
    if (!Holds(list) || slots_[list].finished) return false;
    if (!FitTable(list)) {
      Release(list);
      return false;
    }
    slots_[list].finished = true;
    return true;
  }

  bool FoundIn(List list, std::string_view text) override {
    if (!Holds(list) || !slots_[list].finished) return false;
    const Slot& slot = slots_[list];
    if (slot.has_empty) return true;
    if (slot.table == 0) return false;
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    return Search(slot, at, at + text.size());
  }

  void Release(List list) override {
    if (!Holds(list)) return;
    chunks_.GiveBack(OwnerOf(list));
    slots_[list] = Slot{};
  }

 private:
  static constexpr std::uint32_t kKeyBytes = 3;
  // A list's first table; one of more records gets a larger one when it
  // is finished.
  static constexpr std::uint32_t kFirstBuckets = 1024;
  static constexpr std::uint32_t kMostBuckets = 1u << 14;  // 32 KB of table
  static constexpr std::uint16_t kSingle = 1;                // in the table of short words
  static constexpr std::uint32_t kShortsBytes = 2 * 256;
  // What a byte value begins, in the first 256 bytes of a list's table;
  // its buckets follow them.
  static constexpr std::uint8_t kBeginsShort = 1;
  static constexpr std::uint8_t kBeginsRecord = 2;
  static constexpr std::uint32_t kFirstBucket = 256;

  struct Slot {
    bool in_use = false;
    bool finished = false;
    bool has_empty = false;
    std::uint16_t shorts = 0;   // the table of short words, 0 for none
    std::uint16_t table = 0;    // what each byte value begins, then the buckets; 0 for none
    std::uint32_t count = 0;    // records
    std::uint32_t mask = 0;     // of a bucket's offset in the table
    std::uint16_t next = 0;     // where the list's next object goes
    std::uint32_t left = 0;     // paragraphs left from there in the list's last run of chunks
  };

  bool Holds(List list) const { return list >= 0 && list < kMostLists && slots_[list].in_use; }
  static FarChunks::Owner OwnerOf(List list) { return static_cast<FarChunks::Owner>(list + 1); }

  // The offset in a table of the bucket of a word whose first three bytes
  // are the low 24 bits of `key`, the first the highest.
  static std::uint32_t BucketOf(std::uint32_t key, std::uint32_t mask) {
    return kFirstBucket + ((key & 0xffffff) * 0x9e3779b1u >> 15 & mask);
  }

  // The segment of `paragraphs` paragraphs of the list's own memory, or 0.
  std::uint16_t Take(List list, std::uint32_t paragraphs) {
    Slot& slot = slots_[list];
    if (paragraphs > slot.left && !TakeRun(list, paragraphs)) return 0;
    std::uint16_t segment = slot.next;
    slot.next = static_cast<std::uint16_t>(slot.next + paragraphs);
    slot.left -= paragraphs;
    return segment;
  }

  // Starts a new run of chunks for the list that holds `paragraphs`.
  bool TakeRun(List list, std::uint32_t paragraphs) {
    Slot& slot = slots_[list];
    std::size_t count = (paragraphs + FarChunks::kChunkParagraphs - 1) / FarChunks::kChunkParagraphs;
    std::uint16_t run = chunks_.Take(OwnerOf(list), count);
    if (run == 0) return false;
    slot.next = run;
    slot.left = static_cast<std::uint32_t>(count) * FarChunks::kChunkParagraphs;
    return true;
  }

  // A cleared block of `bytes` bytes of the list's own, or 0.
  std::uint16_t TakeCleared(List list, std::uint32_t bytes) {
    std::uint16_t segment = Take(list, ParagraphsFor(bytes));
    if (segment != 0) {
      ForEachPiece(LinearOf({segment, 0}), bytes, [this](FarPiece piece) { memory_.Clear(piece); });
    }
    return segment;
  }

  bool AddLong(List list, std::string_view word) {
    if (word.size() > kLongestWord) return false;
    Slot& slot = slots_[list];
    if (slot.table == 0 && !MakeTable(list, kFirstBuckets)) return false;
    const auto length = static_cast<std::uint16_t>(word.size());
    std::uint16_t record = Take(list, ParagraphsFor(kRecordHeader + length));
    if (record == 0) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(word.data());
    memory_.UseFs(record);
    memory_.SetFsWord(2, length);
    // The word ends at offset FFFFh at the furthest: one piece.
    memory_.Copy(FarPiece{{record, static_cast<std::uint16_t>(kRecordHeader)}, length}, word.data());
    memory_.UseGs(slot.table);
    std::uint32_t bucket = BucketOf(std::uint32_t{bytes[0]} << 16 | bytes[1] << 8 | bytes[2], slot.mask);
    memory_.SetFsWord(0, memory_.GsWord(bucket));
    memory_.SetGsWord(bucket, record);
    ++slot.count;
    return SetBegins(slot, bytes[0], kBeginsRecord);
  }

  bool AddShort(List list, std::string_view word) {
    Slot& slot = slots_[list];
    if (word.empty()) {
      slot.has_empty = true;
      return true;
    }
    if (slot.table == 0 && !MakeTable(list, kFirstBuckets)) return false;
    if (slot.shorts == 0 && (slot.shorts = TakeCleared(list, kShortsBytes)) == 0) return false;
    const auto byte = static_cast<unsigned char>(word[0]);
    const std::uint32_t first = byte * 2u;
    memory_.UseFs(slot.shorts);
    std::uint16_t entry = memory_.FsWord(first);
    if (word.size() == 1 || entry == kSingle) {
      memory_.SetFsWord(first, kSingle);
      return SetBegins(slot, byte, kBeginsShort);
    }
    std::uint16_t pair = Take(list, 1);
    if (pair == 0) return false;
    memory_.UseFs(pair);
    memory_.SetFsWord(0, entry);
    memory_.SetFsWord(2, static_cast<unsigned char>(word[1]));
    memory_.UseFs(slot.shorts);
    memory_.SetFsWord(first, pair);
    return SetBegins(slot, byte, kBeginsShort);
  }

  bool SetBegins(const Slot& slot, unsigned char byte, std::uint8_t begins) {
    memory_.UseFs(slot.table);
    memory_.SetFsByte(byte, memory_.FsByte(byte) | begins);
    return true;
  }

  // Makes the list a table of `buckets` buckets (a power of two) and moves
  // into it what an earlier table held, if any.
  bool MakeTable(List list, std::uint32_t buckets) {
    Slot& slot = slots_[list];
    std::uint16_t table = TakeCleared(list, kFirstBucket + 2 * buckets);
    if (table == 0) return false;
    const std::uint32_t mask = (buckets - 1) * 2;
    memory_.UseFs(table);
    for (std::uint32_t at = 0; slot.table != 0 && at < kFirstBucket + slot.mask + 2; at += 2) {
      memory_.UseGs(slot.table);
      std::uint16_t record = memory_.GsWord(at);
      if (at < kFirstBucket) {
        memory_.SetFsWord(at, record);  // what two byte values begin
        continue;
      }
      while (record != 0) {
        memory_.UseGs(record);
        std::uint16_t next = memory_.GsWord(0);
        std::uint32_t key = std::uint32_t{memory_.GsByte(4)} << 16 | memory_.GsByte(5) << 8 | memory_.GsByte(6);
        std::uint32_t bucket = BucketOf(key, mask);
        memory_.SetGsWord(0, memory_.FsWord(bucket));
        memory_.SetFsWord(bucket, record);
        record = next;
      }
    }
    slot.table = table;
    slot.mask = mask;
    return true;
  }

  // Gives a list of many records more buckets, now that their count is known.
  bool FitTable(List list) {
    const Slot& slot = slots_[list];
    std::uint32_t buckets = (slot.mask + 2) / 2;
    if (4 * slot.count <= buckets) return true;
    while (buckets < 4 * slot.count && buckets < kMostBuckets) buckets *= 2;
    return MakeTable(list, buckets);
  }

  // With GS on the table of short words: whether one begins `at`.
  bool ShortAt(const unsigned char* at, const unsigned char* end) {
    std::uint16_t entry = memory_.GsWord(at[0] * 2u);
    if (entry == kSingle) return true;
    if (end - at < 2) return false;
    for (; entry != 0; entry = memory_.GsWord(0)) {
      memory_.UseGs(entry);
      if (memory_.GsByte(2) == at[1]) return true;
    }
    return false;
  }

  // FS stays on the list's table; GS moves along a bucket's records or
  // the short words.
  bool Search(const Slot& slot, const unsigned char* at, const unsigned char* end) {
    const std::uint32_t mask = slot.mask;
    memory_.UseFs(slot.table);
    for (; at < end; ++at) {
      // Most bytes begin no word: a loop of their own passes over them.
      while (memory_.FsByte(at[0]) == 0) {
        if (++at == end) return false;
      }
      const std::uint8_t begins = memory_.FsByte(at[0]);
      if ((begins & kBeginsShort) != 0) {
        memory_.UseGs(slot.shorts);
        if (ShortAt(at, end)) return true;
      }
      if ((begins & kBeginsRecord) == 0 || end - at < static_cast<std::ptrdiff_t>(kKeyBytes)) continue;
      std::uint32_t key = std::uint32_t{at[0]} << 16 | at[1] << 8 | at[2];
      for (std::uint16_t record = memory_.FsWord(BucketOf(key, mask)); record != 0;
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
