/*
 * Tests the real-mode address arithmetic without touching the memory addressed: linear addresses
 * to normalised ones and back, bytes rounded up to paragraphs, and blocks cut into pieces. The
 * cases sit at the edges, such as 15 and 16 bytes, or one byte more than a piece can hold.
 */
#include "msdos/far_address.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace msdos {
namespace {

TEST(FarAddress, ALinearAddressIsNormalisedToAnOffsetBelowSixteen) {
  struct Case {
    std::uint32_t linear;
    FarAddress address;
  } cases[] = {
      {0, {0, 0}},          {15, {0, 15}},          {16, {1, 0}},
      {0x12345, {0x1234, 5}}, {0xfffff, {0xffff, 15}}, {0x10000, {0x1000, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Normalised(c.linear), c.address) << std::hex << c.linear;
    EXPECT_EQ(LinearOf(c.address), c.linear) << std::hex << c.linear;
  }
  // Another segment and offset for the same byte gives the same address.
  EXPECT_EQ(LinearOf({0x1000, 0xffff}), 0x1ffffu);
  EXPECT_EQ(Normalised(LinearOf({0x1000, 0xffff})), (FarAddress{0x1fff, 15}));
}

TEST(FarAddress, ParagraphsCoverEveryByte) {
  struct Case {
    std::uint32_t bytes, paragraphs;
  } cases[] = {{0, 0}, {1, 1}, {16, 1}, {17, 2}, {8192, 512}, {65535, 4096}, {65536, 4096}};
  for (const Case& c : cases) EXPECT_EQ(ParagraphsFor(c.bytes), c.paragraphs) << c.bytes;
}

TEST(FarAddress, ABlockIsReachedInPiecesThatEachStayWithinTheirSegment) {
  // A piece holds at most FFF0h (65,520) bytes, so FFF1h bytes need two. 200,000 bytes make three
  // full pieces, 196,560 bytes, and a fourth of 3,440.
  struct Case {
    std::uint32_t linear, bytes;
    std::size_t pieces;
  } cases[] = {
      {0x20000, 0, 0},         {0x20000, 1, 1},        {0x2000f, 0xfff0, 1},
      {0x2000f, 0xfff1, 2},    {0x12345, 200000, 4},   {0x9fff0, 16, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.linear << " " << c.bytes);
    std::vector<FarPiece> pieces;
    ForEachPiece(c.linear, c.bytes, [&](FarPiece piece) { pieces.push_back(piece); });
    ASSERT_EQ(pieces.size(), c.pieces);
    // Each piece must start where the last one ended, which rules out gaps and overlaps.
    std::uint32_t next = c.linear;
    for (const FarPiece& piece : pieces) {
      EXPECT_EQ(LinearOf(piece.start), next);
      EXPECT_LT(piece.start.offset, 16);
      EXPECT_GT(piece.bytes, 0);
      EXPECT_LE(piece.start.offset + piece.bytes - 1u, kLargestOffset);
      next += piece.bytes;
    }
    EXPECT_EQ(next, c.linear + c.bytes);
  }
}

}  // namespace
}  // namespace msdos
