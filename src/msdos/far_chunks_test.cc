#include "msdos/far_chunks.h"

#include <gtest/gtest.h>

namespace msdos {
namespace {

constexpr std::uint16_t kChunk = FarChunks::kChunkParagraphs;

TEST(FarChunks, OnlyWholeChunksAreHandedOutAndNoMoreThanConventionalMemoryHolds) {
  struct Case {
    std::uint32_t paragraphs;
    std::size_t chunks;
  } cases[] = {{0, 0}, {kChunk - 1, 0}, {kChunk, 1}, {3 * kChunk + 200, 3}, {0xffff, FarChunks::kMostChunks}};
  for (const Case& c : cases) {
    FarChunks chunks;
    chunks.Hold(0x2000, c.paragraphs);
    EXPECT_EQ(chunks.free_chunks(), c.chunks) << c.paragraphs;
    for (std::size_t i = 0; i < c.chunks; ++i) EXPECT_NE(chunks.Take(1, 1), 0);
    EXPECT_EQ(chunks.Take(1, 1), 0) << c.paragraphs;
  }
}

TEST(FarChunks, RunsAreTakenFirstFitAndGivenBackByOwner) {
  FarChunks chunks;
  chunks.Hold(0x2000, 6 * kChunk);
  EXPECT_EQ(chunks.Take(1, 2), 0x2000);
  EXPECT_EQ(chunks.Take(2, 1), 0x2000 + 2 * kChunk);
  EXPECT_EQ(chunks.Take(1, 1), 0x2000 + 3 * kChunk);
  EXPECT_EQ(chunks.Take(3, 0), 0);  // nothing to take
  chunks.GiveBack(1);
  EXPECT_EQ(chunks.free_chunks(), 5u);
  // Three free chunks lie side by side only after the second owner's one.
  EXPECT_EQ(chunks.Take(3, 3), 0x2000 + 3 * kChunk);
  EXPECT_EQ(chunks.Take(3, 3), 0);  // two are free, but not three in a row
  EXPECT_EQ(chunks.Take(3, 2), 0x2000);
  chunks.GiveBack(2);
  chunks.GiveBack(3);
  EXPECT_EQ(chunks.free_chunks(), 6u);
  EXPECT_EQ(chunks.Take(4, 6), 0x2000);
}

}  // namespace
}  // namespace msdos
