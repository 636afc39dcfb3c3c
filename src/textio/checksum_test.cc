/*
 * Checks StreamSum on two counts: the sum stays the same however the bytes are split between Add
 * calls, and it differs for the changed bytes and added zeros tried here. Both tests feed their
 * data through one helper.
 */
#include "textio/checksum.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace textio {
namespace {

// The cuts must ascend and stay within the text, or `cut - from` wraps around; equal cuts add an
// empty run.
std::uint32_t SumInRuns(const std::string& bytes, const std::vector<std::size_t>& cuts) {
  StreamSum sum;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    sum.Add(std::string_view(bytes).substr(from, cut - from));
    from = cut;
  }
  sum.Add(std::string_view(bytes).substr(from));
  return sum.value();
}

TEST(StreamSum, DoesNotDependOnHowTheStreamIsCut) {
  std::mt19937 random(5);
  for (std::size_t size : {0, 1, 7, 8, 9, 15, 16, 17, 100, 1000}) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    const std::uint32_t whole = SumInRuns(bytes, {});
    for (int round = 0; round < 20; ++round) {
      std::vector<std::size_t> cuts(random() % 6);
      for (std::size_t& cut : cuts) cut = size == 0 ? 0 : random() % (size + 1);
      std::sort(cuts.begin(), cuts.end());
      ASSERT_EQ(SumInRuns(bytes, cuts), whole) << size << " " << round;
    }
  }
}

TEST(StreamSum, TellsAnyChangedByteAndTrailingZeros) {
  // Four whole words, one for each lane, and five bytes left over for the part word.
  std::string bytes(37, 'x');
  const std::uint32_t original = SumInRuns(bytes, {});
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    for (char changed : {'y', '\0', '\x80'}) {
      std::string other = bytes;
      other[at] = changed;
      EXPECT_NE(SumInRuns(other, {}), original) << at;
    }
  }
  // Zeros added at the end change the sum, whether or not they fill a word.
  EXPECT_NE(SumInRuns(std::string(3, '\0'), {}), SumInRuns(std::string(4, '\0'), {}));
  // No part word is held in either, so only the count of zero words mixed differs: two against
  // one.
  EXPECT_NE(SumInRuns(std::string(8, '\0'), {}), SumInRuns("", {}));
  // Two equal changes in the top bits of two words do not cancel out.
  std::string twice(16, 'x');
  // On a little-endian host this is bit 63 of the word, which the rotation carries to bit 30.
  twice[7] ^= '\x80';
  twice[15] ^= '\x80';
  EXPECT_NE(SumInRuns(twice, {}), SumInRuns(std::string(16, 'x'), {}));
}

}  // namespace
}  // namespace textio
