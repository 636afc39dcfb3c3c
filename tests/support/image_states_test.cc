/*
 * Checks the sector-map bookkeeping on an image small enough to compare whole: what a commit
 * records, which states a cut can leave, how Load clears a run's leftovers, and what sets keys
 * apart. Torn bytes are not spelled out but compared with those MemoryBlockFile makes itself.
 */
#include "image_states.h"

#include <gtest/gtest.h>

#include <vector>

namespace image_states {
namespace {

constexpr std::uint64_t kSector = fatfs::MemoryBlockFile::kSectorBytes;

std::vector<char> Filled(char c) { return std::vector<char>(kSector, c); }

// An image of four sectors, each holding its number.
std::vector<char> Start() {
  std::vector<char> start;
  for (char c : {'0', '1', '2', '3'}) {
    const std::vector<char> sector = Filled(c);
    start.insert(start.end(), sector.begin(), sector.end());
  }
  return start;
}

TEST(ImageStates, RecordsEachCommitAsWhatIsCommittedAndWhatWaits) {
  Workbench bench(Start());
  std::vector<Boundary> boundaries;
  bench.Record(&boundaries, nullptr);
  fatfs::MemoryBlockFile& image = bench.image();
  image.WriteAt(1 * kSector, Filled('a').data(), kSector);
  image.Commit();
  image.WriteAt(2 * kSector, Filled('b').data(), kSector);
  image.WriteAt(1 * kSector, Filled('1').data(), kSector);  // back as it began
  image.Commit();
  ASSERT_EQ(boundaries.size(), 2u);
  // The snapshot is taken before the commit takes effect, so 'a' is still pending here and shows
  // as committed only at the next boundary.
  EXPECT_TRUE(boundaries[0].committed.empty());
  ASSERT_EQ(boundaries[0].pending.size(), 1u);
  EXPECT_EQ((Sectors{{1, Filled('a')}}), boundaries[1].committed);
  ASSERT_EQ(boundaries[1].pending.size(), 2u);

  // A cut at the second commit: the pending changes kept, lost or torn.
  const Boundary& second = boundaries[1];
  EXPECT_EQ(bench.CrashState(second, {{false, false}, {}}), (Sectors{{1, Filled('a')}}));
  EXPECT_EQ(bench.CrashState(second, {{true, false}, {}}), (Sectors{{1, Filled('a')}, {2, Filled('b')}}));
  // Sector 1 as it began is no difference from the start.
  EXPECT_EQ(bench.CrashState(second, {{true, true}, {}}), (Sectors{{2, Filled('b')}}));
  // Index 1 is the second pending change, the write of '1' to sector 1. Its bytes must match
  // neither what was committed nor what was being written.
  const Sectors torn = bench.CrashState(second, {{false, false}, 1});
  ASSERT_EQ(torn.count(1), 1u);
  EXPECT_NE(torn.at(1), Filled('a'));
  EXPECT_NE(torn.at(1), Filled('1'));
  // As MemoryBlockFile tears the same change.
  fatfs::MemoryBlockFile same(Start());
  // The same two writes in the same order, because the torn bytes depend on the change's index.
  same.WriteAt(2 * kSector, Filled('b').data(), kSector);
  same.WriteAt(1 * kSector, Filled('1').data(), kSector);
  const std::vector<char> crashed = same.CrashState({false, false}, 1);
  EXPECT_EQ(torn.at(1), std::vector<char>(crashed.begin() + kSector, crashed.begin() + 2 * kSector));
  EXPECT_EQ(Workbench::Written(second), (Sectors{{1, Filled('1')}, {2, Filled('b')}}));
}

TEST(ImageStates, LoadsAStateOverWhateverTheLastRunLeft) {
  Workbench bench(Start());
  fatfs::MemoryBlockFile& image = bench.image();
  bench.Load({{0, Filled('x')}});
  image.WriteAt(3 * kSector, Filled('y').data(), kSector);  // left pending by a run
  image.FailCommits(true);
  // Three leftovers to undo: sector 0 committed by the first Load, sector 3 still pending, and the
  // commit failure, which would otherwise stop Load's own commit.
  bench.Load({{2, Filled('z')}});
  EXPECT_EQ(image.pending_count(), 0u);
  EXPECT_EQ(image.committed_bytes(), bench.Bytes({{2, Filled('z')}}));
  EXPECT_EQ(image.bytes(), image.committed_bytes());
  EXPECT_EQ(bench.Now().committed, (Sectors{{2, Filled('z')}}));
}

TEST(ImageStates, KnowsStatesByTheirBytes) {
  EXPECT_EQ(KeyOf({{1, Filled('a')}}, 2048), KeyOf({{1, Filled('a')}}, 2048));
  EXPECT_NE(KeyOf({{1, Filled('a')}}, 2048), KeyOf({{2, Filled('a')}}, 2048));
  EXPECT_NE(KeyOf({{1, Filled('a')}}, 2048), KeyOf({{1, Filled('b')}}, 2048));
  // Neither state has a differing sector, so the size alone parts the keys.
  EXPECT_NE(KeyOf({}, 2048), KeyOf({}, 2560));
}

}  // namespace
}  // namespace image_states
