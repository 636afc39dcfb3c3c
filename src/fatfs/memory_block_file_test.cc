#include "fatfs/memory_block_file.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace fatfs
