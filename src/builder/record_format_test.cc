#include "builder/record_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "textio/checksum.h"

namespace builder {
namespace {

RecordSlot ASlot(std::string owner) {
  RecordSlot slot;
  slot.owner = std::move(owner);
  slot.files[0] = {"AUTOEXEC.BAT", true, "STARTWR1.NEW", "STARTWR1.OLD"};
  slot.files[1] = {"config.sys", false, "STARTWR2.N01", "STARTWR2.OLD"};
  return slot;
}

// A record as the program writes it: both slots at its creation, then each
// later one over the older.
std::string Record(const RecordSlot& slot, std::uint32_t newest) {
  const std::size_t size = SlotSizeFor(slot);
  std::string bytes = std::string(kRecordMagic) + std::string(2 * size, '?');
  for (std::uint32_t sequence = 0; sequence <= newest; ++sequence) {
    RecordSlot written = slot;
    written.sequence = sequence;
    bytes.replace(SlotOffset(sequence, size), size, EncodeSlot(written, size));
  }
  return bytes;
}

bool SameSlot(const RecordSlot& a, const RecordSlot& b) {
  bool same = a.sequence == b.sequence && a.owner == b.owner && a.phase == b.phase &&
              a.swapped == b.swapped;
  for (int at = 0; at < 2; ++at) {
    same = same && a.files[at].destination == b.files[at].destination &&
           a.files[at].replaces == b.files[at].replaces && a.files[at].fresh == b.files[at].fresh &&
           a.files[at].kept == b.files[at].kept;
  }
  return same;
}

TEST(RecordFormat, EveryPhaseReadsBackAsWritten) {
  for (const char* owner : {"", "platform linux\nhost vm\npid 7\nstart 9\n"}) {
    for (Phase phase : {Phase::kWriting, Phase::kSwapping, Phase::kDone}) {
      for (int swapped : {0, 1}) {
        RecordSlot slot = ASlot(owner);
        slot.phase = phase;
        slot.swapped = phase == Phase::kSwapping ? swapped : 0;
        const std::string bytes = Record(slot, 5);
        ASSERT_EQ(bytes.size(), kRecordMagic.size() + 2 * SlotSizeFor(slot));
        DecodedRecord decoded = DecodeRecord(bytes);
        ASSERT_EQ(decoded.kind, RecordKind::kValid);
        slot.sequence = 5;
        EXPECT_TRUE(SameSlot(decoded.slot, slot));
      }
    }
  }
}

TEST(RecordFormat, ASlotTornByACrashLeavesTheOtherOne) {
  RecordSlot slot = ASlot("platform posix\nhost vm\npid 7\nstart \n");
  const std::size_t size = SlotSizeFor(slot);
  const std::string whole = Record(slot, 3);
  // Every byte of the newest slot in turn, changed or cut off.
  for (std::size_t at = 0; at < size; ++at) {
    std::string torn = whole;
    torn[SlotOffset(3, size) + at] ^= 0x20;
    DecodedRecord decoded = DecodeRecord(torn);
    ASSERT_EQ(decoded.kind, RecordKind::kValid) << at;
    EXPECT_EQ(decoded.slot.sequence, 2u) << at;
  }
  std::string both_torn = whole;
  both_torn[SlotOffset(2, size) + 3] ^= 1;
  both_torn[SlotOffset(3, size) + 3] ^= 1;
  EXPECT_EQ(DecodeRecord(both_torn).kind, RecordKind::kTorn);
}

TEST(RecordFormat, WhatIsNotAWholeRecordIsTornOrNoRecord) {
  const std::string whole = Record(ASlot(""), 1);
  struct Case {
    std::string bytes;
    RecordKind kind;
  } cases[] = {
      {"", RecordKind::kTorn},
      {std::string(kRecordMagic.substr(0, 7)), RecordKind::kTorn},
      {std::string(kRecordMagic), RecordKind::kTorn},
      {whole.substr(0, whole.size() - 1), RecordKind::kTorn},
      {whole + "x", RecordKind::kTorn},
      {"REM my own notes\r\n", RecordKind::kNotARecord},
      {"startwright replacement record\r\n", RecordKind::kNotARecord},
      {"\r\n" + whole, RecordKind::kNotARecord},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeRecord(c.bytes).kind, c.kind) << c.bytes;
}

TEST(RecordFormat, ASlotWithUnknownLinesIsNotTakenForOne) {
  RecordSlot slot = ASlot("");
  const std::size_t size = SlotSizeFor(slot);
  std::string text = EncodeSlot(slot, size);
  text.replace(text.find("phase"), 5, "PHASE");
  // A slot whose checksum holds but whose lines say nothing the program
  // knows is no slot.
  std::string body = text.substr(0, text.size() - 16);
  textio::Checksum sum;
  sum.Add(body);
  char check[17];
  std::snprintf(check, sizeof check, "check %08X\r\n", static_cast<unsigned>(sum.value()));
  std::string bytes = std::string(kRecordMagic) + body + check + body + check;
  EXPECT_EQ(DecodeRecord(bytes).kind, RecordKind::kTorn);
}

}  // namespace
}  // namespace builder
