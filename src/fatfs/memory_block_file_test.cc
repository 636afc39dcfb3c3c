#include "fatfs/memory_block_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace fatfs {
namespace {

std::string Read(MemoryBlockFile& file, std::uint64_t offset, std::size_t size) {
  std::string data(size, '?');
  if (!file.ReadAt(offset, data.data(), size)) return "<failed>";
  return data;
}

TEST(MemoryBlockFileTest, ReadsAndWritesInsideItsBytesOnly) {
  MemoryBlockFile file(std::vector<char>{'a', 'b', 'c', 'd'});
  EXPECT_EQ(file.Size(), 4u);
  EXPECT_EQ(Read(file, 1, 3), "bcd");
  EXPECT_EQ(Read(file, 2, 3), "<failed>");
  EXPECT_EQ(Read(file, 5, 0), "<failed>");
  EXPECT_TRUE(file.WriteAt(2, "XY", 2));
  EXPECT_FALSE(file.WriteAt(3, "XY", 2));
  EXPECT_EQ(Read(file, 0, 4), "abXY");
  EXPECT_EQ(file.reads(), 4u);
  EXPECT_EQ(file.bytes_read(), 7u);
  EXPECT_EQ(file.writes(), 2u);
}

TEST(MemoryBlockFileTest, FailsTheChosenReadOrWriteAndNoOther) {
  MemoryBlockFile file(std::uint64_t{8});
  file.FailNthRead(2);
  file.FailNthWrite(3);
  EXPECT_NE(Read(file, 0, 1), "<failed>");
  EXPECT_EQ(Read(file, 0, 1), "<failed>");
  EXPECT_NE(Read(file, 0, 1), "<failed>");
  EXPECT_TRUE(file.WriteAt(0, "1", 1));
  EXPECT_TRUE(file.WriteAt(1, "2", 1));
  EXPECT_FALSE(file.WriteAt(2, "3", 1));
  EXPECT_TRUE(file.WriteAt(3, "4", 1));
  // The failed write left its byte alone.
  EXPECT_EQ(Read(file, 0, 4), std::string("12\0" "4", 4));
}

TEST(MemoryBlockFileTest, FailsEveryWriteAfterTheLimitAsWhenThePowerGoes) {
  MemoryBlockFile file(std::uint64_t{4});
  ASSERT_TRUE(file.WriteAt(0, "a", 1));
  file.FailWritesAfter(2);
  EXPECT_TRUE(file.WriteAt(1, "b", 1));
  EXPECT_TRUE(file.WriteAt(2, "c", 1));
  EXPECT_FALSE(file.WriteAt(3, "d", 1));
  EXPECT_FALSE(file.WriteAt(0, "z", 1));
  EXPECT_EQ(Read(file, 0, 4), std::string("abc\0", 4));
}

TEST(MemoryBlockFileTest, CountsCommitsAndTheWritesNotYetCommitted) {
  MemoryBlockFile file(std::uint64_t{4});
  ASSERT_TRUE(file.WriteAt(0, "a", 1));
  ASSERT_TRUE(file.WriteAt(1, "b", 1));
  EXPECT_EQ(file.uncommitted_writes(), 2u);
  EXPECT_TRUE(file.Commit());
  EXPECT_EQ(file.uncommitted_writes(), 0u);
  ASSERT_TRUE(file.WriteAt(2, "c", 1));
  file.FailCommits(true);
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(file.uncommitted_writes(), 1u);
  EXPECT_EQ(file.commits(), 2u);
}

// The crash states, against the writes replayed on plain bytes: each
// sector of a state is expected as it stood after one of the writes, or
// before them all, or torn.
constexpr int kOld = -1;  // as it stood before the first write
constexpr int kTorn = -2;    // bytes that no write put there
constexpr std::uint64_t kImageBytes = 3 * 512 + 100;  // the last sector cut short

struct Write {
  std::uint64_t offset;
  std::string data;
};

struct CrashCase {
  const char* name;
  std::vector<Write> writes;
  int commit_after;  // the writes made before a Commit; -1 for no Commit
  std::vector<std::uint64_t> pending_sectors;
  std::vector<bool> kept;
  std::optional<std::size_t> torn;
  std::vector<int> sectors;  // per sector: the write it stands as after, kOld or kTorn
};

std::string SectorText(const std::vector<char>& bytes, std::uint64_t sector) {
  const std::uint64_t begin = sector * 512;
  const std::uint64_t end = std::min<std::uint64_t>(begin + 512, bytes.size());
  return std::string(bytes.begin() + begin, bytes.begin() + end);
}

const CrashCase kCrashCases[] = {
    {"a write inside a sector, kept",
     {{10, "ab"}}, -1, {0}, {true}, {}, {0, kOld, kOld, kOld}},
    {"a write inside a sector, lost",
     {{10, "ab"}}, -1, {0}, {false}, {}, {kOld, kOld, kOld, kOld}},
    {"a write across a boundary is a change per sector",
     {{510, "abcd"}}, -1, {0, 1}, {false, true}, {}, {kOld, 0, kOld, kOld}},
    {"a write over three sectors",
     {{100, std::string(1000, 'x')}}, -1, {0, 1, 2}, {true, false, true}, {}, {0, kOld, 0, kOld}},
    {"a later change of a sector over an earlier one",
     {{0, "a"}, {1, "b"}}, -1, {0, 0}, {true, true}, {}, {1, kOld, kOld, kOld}},
    {"an earlier change kept alone",
     {{0, "a"}, {1, "b"}}, -1, {0, 0}, {true, false}, {}, {0, kOld, kOld, kOld}},
    {"a change holds its whole sector",
     {{0, "a"}, {1, "b"}}, -1, {0, 0}, {false, true}, {}, {1, kOld, kOld, kOld}},
    {"what was committed stays",
     {{0, "a"}, {600, "b"}}, 1, {1}, {false}, {}, {0, kOld, kOld, kOld}},
    {"entries past the end of kept count as lost",
     {{0, "a"}, {600, "b"}}, -1, {0, 1}, {true}, {}, {0, kOld, kOld, kOld}},
    {"a torn change",
     {{0, "a"}, {600, "b"}}, -1, {0, 1}, {false, true}, 0, {kTorn, 1, kOld, kOld}},
    {"a torn change whatever kept says",
     {{0, "a"}}, -1, {0}, {true}, 0, {kTorn, kOld, kOld, kOld}},
    {"a kept change over a torn one",
     {{0, "a"}, {1, "b"}}, -1, {0, 0}, {false, true}, 0, {1, kOld, kOld, kOld}},
    {"a torn last sector keeps the image's size",
     {{1600, "z"}}, -1, {3}, {false}, 0, {kOld, kOld, kOld, kTorn}},
};

TEST(MemoryBlockFileTest, BuildsWhatAPowerCutMayLeave) {
  for (const CrashCase& test : kCrashCases) {
    SCOPED_TRACE(test.name);
    MemoryBlockFile file(std::vector<char>(kImageBytes, 'o'));
    std::vector<char> replayed(kImageBytes, 'o');
    std::vector<std::vector<char>> after;  // the replayed bytes after each write
    for (std::size_t i = 0; i < test.writes.size(); ++i) {
      if (static_cast<int>(i) == test.commit_after) {
        ASSERT_TRUE(file.Commit());
      }
      const Write& write = test.writes[i];
      ASSERT_TRUE(file.WriteAt(write.offset, write.data.data(), write.data.size()));
      std::copy(write.data.begin(), write.data.end(), replayed.begin() + write.offset);
      after.push_back(replayed);
    }
    EXPECT_EQ(file.pending_sectors(), test.pending_sectors);
    EXPECT_EQ(file.pending_count(), test.pending_sectors.size());
    EXPECT_EQ(file.bytes(), replayed);
    const std::vector<char> state = file.CrashState(test.kept, test.torn);
    ASSERT_EQ(state.size(), kImageBytes);
    for (std::uint64_t sector = 0; sector < test.sectors.size(); ++sector) {
      SCOPED_TRACE("sector " + std::to_string(sector));
      const int wanted = test.sectors[sector];
      const std::string got = SectorText(state, sector);
      if (wanted == kTorn) {
        EXPECT_NE(got, SectorText(std::vector<char>(kImageBytes, 'o'), sector));
        for (const std::vector<char>& version : after) {
          EXPECT_NE(got, SectorText(version, sector));
        }
        EXPECT_EQ(got, SectorText(file.CrashState(test.kept, test.torn), sector))
            << "not the same twice";
      } else {
        const std::vector<char>& version =
            wanted == kOld ? std::vector<char>(kImageBytes, 'o') : after[wanted];
        EXPECT_EQ(got, SectorText(version, sector));
      }
    }
  }
}

TEST(MemoryBlockFileTest, ATornChangeDependsOnItsIndexOnly) {
  MemoryBlockFile file(std::vector<char>(1024, 'o'));
  ASSERT_TRUE(file.WriteAt(0, "a", 1));
  ASSERT_TRUE(file.WriteAt(512, "b", 1));
  const std::vector<char> first = file.CrashState({}, 0);
  const std::vector<char> second = file.CrashState({}, 1);
  EXPECT_NE(SectorText(first, 0), SectorText(second, 1));
  MemoryBlockFile other(std::vector<char>(1024, 'q'));
  ASSERT_TRUE(other.WriteAt(0, "z", 1));
  EXPECT_EQ(SectorText(other.CrashState({}, 0), 0), SectorText(first, 0));
}

TEST(MemoryBlockFileTest, LosingThePendingChangesLeavesWhatWasCommitted) {
  MemoryBlockFile file(std::vector<char>(1024, 'o'));
  ASSERT_TRUE(file.WriteAt(0, "a", 1));
  ASSERT_TRUE(file.Commit());
  ASSERT_TRUE(file.WriteAt(1, "b", 1));
  ASSERT_TRUE(file.WriteAt(600, "c", 1));
  const std::vector<char> committed = file.committed_bytes();
  EXPECT_EQ(committed, file.CrashState({}));
  file.LosePending();
  EXPECT_EQ(file.bytes(), committed);
  EXPECT_EQ(file.pending_count(), 0u);
  EXPECT_EQ(file.uncommitted_writes(), 0u);
  EXPECT_EQ(Read(file, 0, 2), "ao");
  EXPECT_EQ(Read(file, 600, 1), "o");
}

TEST(MemoryBlockFileTest, AFailedWriteIsNoChange) {
  MemoryBlockFile file(std::vector<char>(1024, 'o'));
  file.FailNthWrite(1);
  EXPECT_FALSE(file.WriteAt(0, "a", 1));
  EXPECT_FALSE(file.WriteAt(1020, "abcdef", 6));
  EXPECT_EQ(file.pending_count(), 0u);
  EXPECT_EQ(file.bytes(), file.committed_bytes());
}

TEST(MemoryBlockFileTest, TheCommitHookSeesEachBoundaryBeforeItTakesEffect) {
  MemoryBlockFile file(std::vector<char>(1024, 'o'));
  std::vector<MemoryBlockFile> boundaries;
  file.OnCommit([&] { boundaries.push_back(file.Snapshot()); });
  ASSERT_TRUE(file.WriteAt(0, "a", 1));
  ASSERT_TRUE(file.Commit());
  ASSERT_TRUE(file.WriteAt(512, "b", 1));
  file.FailCommits(true);
  EXPECT_FALSE(file.Commit());
  // A failed commit leaves its changes pending.
  EXPECT_EQ(file.pending_sectors(), std::vector<std::uint64_t>{1});
  file.FailCommits(false);
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(file.committed_bytes(), file.bytes());
  EXPECT_EQ(file.pending_count(), 0u);

  ASSERT_EQ(boundaries.size(), 3u);
  EXPECT_EQ(boundaries[0].pending_sectors(), std::vector<std::uint64_t>{0});
  EXPECT_EQ(boundaries[0].committed_bytes(), std::vector<char>(1024, 'o'));
  EXPECT_EQ(boundaries[0].CrashState({true}), boundaries[0].bytes());
  EXPECT_EQ(boundaries[2].pending_sectors(), std::vector<std::uint64_t>{1});
  EXPECT_EQ(SectorText(boundaries[2].CrashState({false}), 0), "a" + std::string(511, 'o'));
  EXPECT_EQ(SectorText(boundaries[2].CrashState({false}), 1), std::string(512, 'o'));
  EXPECT_EQ(boundaries[2].commits(), 0u);
}

}  // namespace
}  // namespace fatfs
