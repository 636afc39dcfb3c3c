/*
 * Checks which choices CrashChoices gives for short, long and empty lists of changes, how
 * DescribeChoice words one, and how CrashExplorer counts states over two depths. The choices are
 * compared whole, the torn index included, through the equality CrashChoice defaults.
 */
#include "crash_explorer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace crash {
namespace {

// Any nonzero number counts as kept, so callers can pass a masked bit such as `subset & 4` as it
// is.
std::vector<bool> Kept(std::initializer_list<int> bits) {
  std::vector<bool> kept;
  for (int bit : bits) kept.push_back(bit != 0);
  return kept;
}

bool Has(const std::vector<CrashChoice>& choices, const CrashChoice& choice) {
  return std::find(choices.begin(), choices.end(), choice) != choices.end();
}

TEST(CrashChoices, AFewChangesGiveEverySubsetAndEachPrefixTornAtItsSector) {
  // A name change, then two sectors of data.
  const std::vector<CrashChoice> choices =
      CrashChoices({false, true, true}, Breadth::kEveryCut);
  // Equal sizes mean that no choice was given twice.
  const std::set<CrashChoice> distinct(choices.begin(), choices.end());
  EXPECT_EQ(distinct.size(), choices.size());
  // Eight subsets of three changes, and one torn choice for each of the two sectors; the prefixes
  // are among the subsets.
  EXPECT_EQ(choices.size(), 8u + 2u);
  for (int subset = 0; subset < 8; ++subset) {
    EXPECT_TRUE(Has(choices, {Kept({subset & 1, subset & 2, subset & 4}), {}})) << subset;
  }
  EXPECT_TRUE(Has(choices, {Kept({1, 0, 0}), 1}));
  EXPECT_TRUE(Has(choices, {Kept({1, 1, 0}), 2}));
  EXPECT_FALSE(Has(choices, {Kept({0, 0, 0}), 0}));  // a name is never torn
}

TEST(CrashChoices, ManyChangesGivePrefixesSuffixesAndTheSameSamplesEveryTime) {
  // Two past the limit, 12 changes, so that the sampled branch runs instead of the one that lists
  // every subset.
  const std::size_t count = kEverySubsetUpTo + 2;
  const std::vector<bool> data(count, true);
  const std::vector<CrashChoice> choices = CrashChoices(data, Breadth::kEveryCut);
  for (std::size_t length = 0; length <= count; ++length) {
    std::vector<bool> prefix(count, false);
    std::vector<bool> suffix(count, false);
    std::fill_n(prefix.begin(), length, true);
    std::fill(suffix.begin() + static_cast<long>(count - length), suffix.end(), true);
    EXPECT_TRUE(Has(choices, {prefix, {}})) << length;
    EXPECT_TRUE(Has(choices, {suffix, {}})) << length;
  }
  // Prefixes, torn prefixes, suffixes (two of them prefixes too) and the samples.
  EXPECT_LE(choices.size(), (count + 1) + count + (count - 1) + kSampledSubsets);
  // Samples that repeat an earlier choice are dropped, so the exact number is left open; more than
  // 250 must remain.
  EXPECT_GT(choices.size(), kSampledSubsets / 2);
  // A second call has to match in order as well as in content, since vectors are compared.
  EXPECT_EQ(CrashChoices(data, Breadth::kEveryCut), choices);
}

TEST(CrashChoices, PrefixesOnlyAreEveryPrefixAndNothingElse) {
  const std::vector<CrashChoice> choices = CrashChoices({true, false}, Breadth::kPrefixes);
  const std::vector<CrashChoice> expected = {
      {Kept({0, 0}), {}}, {Kept({1, 0}), {}}, {Kept({1, 1}), {}}};
  // The order is checked too: the shortest prefix comes first.
  EXPECT_EQ(choices, expected);
  // Without changes the empty prefix and the empty subset are the same choice, so one default
  // CrashChoice is left.
  EXPECT_EQ(CrashChoices({}, Breadth::kEveryCut), std::vector<CrashChoice>(1));
}

TEST(CrashChoices, AChoiceIsDescribedChangeByChange) {
  // The last change is marked both kept and torn here, and torn wins.
  EXPECT_EQ(DescribeChoice({Kept({1, 0, 1}), 2}, {"create X", "rename X to Y", "write Y sector 0"}),
            "3 pending: kept create X; lost rename X to Y; torn write Y sector 0");
  EXPECT_EQ(DescribeChoice({}, {}), "nothing pending");
}

TEST(CrashExplorer, AStateIsExploredOnceAtEachDepthAndKeepsItsOutcome) {
  CrashExplorer explorer(/*failures_shown=*/1);
  CrashExplorer::Visit first = explorer.See("a", 1);
  EXPECT_TRUE(first.first);
  first.outcome = "old pair";
  EXPECT_FALSE(explorer.See("a", 1).first);
  // Seen only as a cut of a finishing run, it is still to be explored as a
  // cut of the run itself; explored there, it is explored at depth 1 too.
  CrashExplorer::Visit deeper = explorer.See("a", 0);
  EXPECT_TRUE(deeper.first);
  // The outcome written at depth 1 is found again at depth 0, because both depths share the
  // record.
  EXPECT_EQ(deeper.outcome, "old pair");
  EXPECT_TRUE(explorer.See("b", 0).first);
  EXPECT_FALSE(explorer.See("b", 1).first);
  EXPECT_EQ(explorer.built(0), 2u);
  // "a" twice and "b" once: repeats count as built, but only the first "a" as explored.
  EXPECT_EQ(explorer.built(1), 3u);
  EXPECT_EQ(explorer.explored(0), 2u);
  EXPECT_EQ(explorer.explored(1), 1u);
  // With one failure to show, the first call gives true and the second false, yet both are
  // counted.
  EXPECT_TRUE(explorer.Fail());
  EXPECT_FALSE(explorer.Fail());
  EXPECT_EQ(explorer.failed(), 2u);
  explorer.CountBoundaries(0, 3);
  EXPECT_EQ(explorer.Summary(),
            "3 boundaries, 2 states built, 2 explored; then 0 boundaries, 3 states built, "
            "1 explored, of finishing runs cut short; 2 failed");
}

}  // namespace
}  // namespace crash
