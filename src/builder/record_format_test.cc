#include "builder/record_format.h"

#include <gtest/gtest.h>

#include <string>

#include "textio/checksum.h"

namespace builder {
namespace {

const char kLinuxOwner[] = "platform linux\nhost vm\nboot 5d41402a-bc4b-2a76-b971-9d911017c592\npid 7\nstart 9\n";

RecordSlot ASlot(std::string owner, bool summed = false) {
  RecordSlot slot;
  slot.owner = std::move(owner);
  slot.summed = summed;
  slot.files[0] = {"AUTOEXEC.BAT", true, "STARTWR1.NEW", "STARTWR1.OLD", {120, 0xDEADBEEF}, {7, 1}};
  slot.files[1] = {"config.sys", false, "STARTWR2.N01", "STARTWR2.OLD", {0, 0x811C9DC5}, {}};
  return slot;
}

// A record as the program writes it: both slots at its creation, then each
// later one over the older.
std::string Record(const RecordSlot& slot, std::uint32_t newest) {
  std::string bytes = EncodeNewRecord(slot);
  for (std::uint32_t sequence = 2; sequence <= newest; ++sequence) {
    RecordSlot written = slot;
    written.sequence = sequence;
    bytes.replace(SlotOffset(sequence), kSlotBytes, EncodeSlot(written));
  }
  return bytes;
}

void ExpectSameSlot(const RecordSlot& a, const RecordSlot& b) {
  EXPECT_EQ(a.sequence, b.sequence);
  EXPECT_EQ(a.owner, b.owner);
  EXPECT_EQ(a.phase, b.phase);
  EXPECT_EQ(a.swapped, b.swapped);
  EXPECT_EQ(a.summed, b.summed);
  for (int at = 0; at < 2; ++at) {
    EXPECT_EQ(a.files[at].destination, b.files[at].destination);
    EXPECT_EQ(a.files[at].replaces, b.files[at].replaces);
    EXPECT_EQ(a.files[at].fresh, b.files[at].fresh);
    EXPECT_EQ(a.files[at].kept, b.files[at].kept);
    if (!a.summed) continue;
    EXPECT_EQ(a.files[at].new_sum, b.files[at].new_sum);
    if (a.files[at].replaces) {
      EXPECT_EQ(a.files[at].old_sum, b.files[at].old_sum);
    }
  }
}

TEST(RecordFormat, EveryPhaseReadsBackAsWrittenInTwoSectors) {
  for (const char* owner : {"", kLinuxOwner}) {
    for (Phase phase : {Phase::kWriting, Phase::kSwapping, Phase::kDone}) {
      for (bool summed : {false, true}) {
        RecordSlot slot = ASlot(owner, summed);
        slot.phase = phase;
        slot.swapped = phase == Phase::kSwapping ? 1 : 0;
        const std::string bytes = Record(slot, 5);
        ASSERT_EQ(bytes.size(), kRecordBytes);
        EXPECT_TRUE(bytes.substr(kSlotBytes).starts_with(kRecordMagic));
        DecodedRecord decoded = DecodeRecord(bytes);
        ASSERT_EQ(decoded.kind, RecordKind::kValid);
        slot.sequence = 5;
        ExpectSameSlot(decoded.slot, slot);
      }
    }
  }
}

TEST(RecordFormat, ASectorTornByACrashLeavesTheOtherOne) {
  const std::string whole = Record(ASlot(kLinuxOwner, true), 3);
  // Every byte of the newest slot's sector in turn, changed; then the
  // whole sector as garbage.
  for (std::size_t at = 0; at < kSlotBytes; ++at) {
    std::string torn = whole;
    torn[SlotOffset(3) + at] ^= 0x20;
    DecodedRecord decoded = DecodeRecord(torn);
    ASSERT_EQ(decoded.kind, RecordKind::kValid) << at;
    EXPECT_EQ(decoded.slot.sequence, 2u) << at;
  }
  std::string garbage = whole;
  for (std::size_t at = 0; at < kSlotBytes; ++at) garbage[SlotOffset(3) + at] = static_cast<char>(at * 37);
  EXPECT_EQ(DecodeRecord(garbage).slot.sequence, 2u);
  std::string both_torn = whole;
  both_torn[SlotOffset(2) + 40] ^= 1;
  both_torn[SlotOffset(3) + 40] ^= 1;
  EXPECT_EQ(DecodeRecord(both_torn).kind, RecordKind::kNotARecord);
}

TEST(RecordFormat, WhatIsNotAWholeRecordIsNoRecord) {
  const std::string whole = Record(ASlot(""), 1);
  for (const std::string& bytes : {std::string(), std::string(kRecordMagic.substr(0, 7)),
                                   std::string(kRecordMagic), whole.substr(0, whole.size() - 1),
                                   whole + "x", std::string(kRecordMagic) + "my own notes\r\n",
                                   std::string("REM my own notes\r\n"),
                                   std::string("startwright replacement record\r\n"),
                                   "\r\n" + whole}) {
    EXPECT_EQ(DecodeRecord(bytes).kind, RecordKind::kNotARecord) << bytes;
  }
}

TEST(RecordFormat, ASlotWithUnknownLinesIsNotTakenForOne) {
  for (const char* change : {"PHASE", "sumsX"}) {
    std::string sector = EncodeSlot(ASlot("", true));
    sector.replace(sector.find(change[0] == 'P' ? "phase" : "sums"), 5, change);
    // A slot whose checksum holds but whose lines say nothing the program
    // knows is no slot.
    std::string body = sector.substr(0, kSlotBytes - 16);
    textio::Checksum sum;
    sum.Add(body);
    char check[17];
    std::snprintf(check, sizeof check, "check %08X\r\n", static_cast<unsigned>(sum.value()));
    EXPECT_EQ(DecodeRecord(body + check + body + check).kind, RecordKind::kNotARecord) << change;
  }
}

TEST(RecordFormat, TheLongestSlotAHostWritesFitsItsSector) {
  // A host name of the longest recorded length, the widest numbers a host
  // gives, the longest names, and files of the largest size a FAT volume
  // holds, summed.
  const std::string owner = "platform windows\nhost " + std::string(64, 'h') +
                            "\nboot " + std::string(36, 'b') + "\npid 18446744073709551615\nstart " +
                            std::string(20, '9') + "\n";
  RecordSlot slot = ASlot(owner, true);
  slot.sequence = 0xFFFFFFFFu;
  slot.phase = Phase::kSwapping;
  slot.swapped = 1;
  const FileSum widest{0xFFFFFFFFu, 0xFFFFFFFFu};
  for (ReplacedNames& file : slot.files) {
    file = {"AUTOEXEC.BAT", true, "STARTWR1.N99", "STARTWR1.O99", widest, widest};
  }
  const std::string sector = EncodeSlot(slot);
  ASSERT_EQ(sector.size(), kSlotBytes);
  RecordSlot read;
  ASSERT_EQ(DecodeRecordInto(sector + sector, read), RecordKind::kValid);
  ExpectSameSlot(read, slot);
}

TEST(RecordFormat, ASlotThatCannotFitItsSectorIsNotWritten) {
  RecordSlot slot = ASlot(std::string(kLinuxOwner) + "host " + std::string(400, 'h') + "\n");
  EXPECT_EQ(EncodeSlot(slot), "");
  EXPECT_EQ(EncodeNewRecord(slot), "");
}

TEST(RecordFormat, ARecordOfTheEarlierVersionIsStillRead) {
  // As the earlier version left it, swapping: one magic line, then two
  // slots of one size, with no sums.
  const std::string earlier =
      "STARTWRIGHT REPLACEMENT RECORD\r\nslot 2\r\nowner platform linux\r\nowner host "
      "oldhost\r\nowner boot 0b1e2c3d\r\nowner pid 4242\r\nowner start 777\r\nphase swapping "
      "0\r\nfile replace AUTOEXEC.BAT STARTWR1.NEW STARTWR1.OLD\r\nfile new config.sys "
      "STARTWR2.NEW STARTWR2.OLD\r\n         \r\ncheck 8C64FBC4\r\nslot 3\r\nowner platform "
      "linux\r\nowner host oldhost\r\nowner boot 0b1e2c3d\r\nowner pid 4242\r\nowner start "
      "777\r\nphase swapping 1\r\nfile replace AUTOEXEC.BAT STARTWR1.NEW STARTWR1.OLD\r\nfile new "
      "config.sys STARTWR2.NEW STARTWR2.OLD\r\n         \r\ncheck CC76A20C\r\n";
  DecodedRecord decoded = DecodeRecord(earlier);
  ASSERT_EQ(decoded.kind, RecordKind::kValid);
  EXPECT_EQ(decoded.slot.sequence, 3u);
  EXPECT_EQ(decoded.slot.phase, Phase::kSwapping);
  EXPECT_EQ(decoded.slot.swapped, 1);
  EXPECT_FALSE(decoded.slot.summed);
  EXPECT_EQ(decoded.slot.owner, "platform linux\nhost oldhost\nboot 0b1e2c3d\npid 4242\nstart 777\n");
  EXPECT_EQ(decoded.slot.files[1].destination, "config.sys");
  EXPECT_FALSE(decoded.slot.files[1].replaces);
  std::string torn = earlier;
  torn[torn.size() - 40] ^= 1;
  EXPECT_EQ(DecodeRecord(torn).slot.sequence, 2u);
}

}  // namespace
}  // namespace builder
