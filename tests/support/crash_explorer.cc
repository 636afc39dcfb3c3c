/*
 * Builds the kept, lost and torn combinations that a power cut could leave of a list of pending
 * changes, puts one into words, and counts what a test explores. Choices come out in the order
 * they are generated, with repeats dropped. See holds one record per key for both depths, and
 * Summary prints the counters that See, CountBoundaries and Fail raise.
 */
#include "crash_explorer.h"

#include <cstdint>
#include <set>
#include <utility>

#include "dosfs/fixed_random.h"

namespace crash {

namespace {

constexpr std::uint64_t kSeed = 0x4352415348u;

// Keeps the half-open range from `from` up to but not including `to`, so equal bounds keep
// nothing; `to` must not exceed `count`. Run(4, 1, 3) gives 0110.
std::vector<bool> Run(std::size_t count, std::size_t from, std::size_t to) {
  std::vector<bool> kept(count, false);
  for (std::size_t at = from; at < to; ++at) kept[at] = true;
  return kept;
}

}  // namespace

std::vector<CrashChoice> CrashChoices(const std::vector<bool>& data_changes, Breadth breadth) {
  const std::size_t count = data_changes.size();
  std::vector<CrashChoice> choices;
  std::set<CrashChoice> taken;
  auto add = [&](CrashChoice choice) {
    if (taken.insert(choice).second) choices.push_back(std::move(choice));
  };
  for (std::size_t length = 0; length <= count; ++length) add({Run(count, 0, length), {}});
  if (breadth == Breadth::kPrefixes) return choices;
  // The torn change is the one just past the kept prefix, so its own bit in `kept` stays false.
  for (std::size_t length = 1; length <= count; ++length) {
    if (data_changes[length - 1]) add({Run(count, 0, length - 1), length - 1});
  }
  if (count <= kEverySubsetUpTo) {
    // Bit `at` of `subset` decides change `at`: of three changes, subset 5 keeps the first and the
    // third.
    for (std::uint32_t subset = 0; subset < (1u << count); ++subset) {
      std::vector<bool> kept(count);
      for (std::size_t at = 0; at < count; ++at) kept[at] = (subset >> at & 1u) != 0;
      add({std::move(kept), {}});
    }
    return choices;
  }
  for (std::size_t start = 0; start <= count; ++start) add({Run(count, start, count), {}});
  // Depends on nothing but `count`, so boundaries with equally many changes draw the same samples.
  std::uint64_t state = kSeed ^ count;
  for (std::size_t sample = 0; sample < kSampledSubsets; ++sample) {
    std::vector<bool> kept(count);
    for (std::size_t at = 0; at < count; ++at) kept[at] = (dosfs::NextFixedRandom(state) & 1u) != 0;
    add({std::move(kept), {}});
  }
  return choices;
}

std::string DescribeChoice(const CrashChoice& choice, const std::vector<std::string>& changes) {
  if (changes.empty()) return "nothing pending";
  std::string text = std::to_string(changes.size()) + " pending:";
  for (std::size_t at = 0; at < changes.size(); ++at) {
    const bool kept = at < choice.kept.size() && choice.kept[at];
    text += std::string(at == 0 ? " " : "; ") +
            (choice.torn == at ? "torn " : kept ? "kept " : "lost ") + changes[at];
  }
  return text;
}

CrashExplorer::Visit CrashExplorer::See(const std::string& key, int depth) {
  ++built_[depth];
  // A new record starts at kDepths, above both depths, so its first visit counts as explored.
  State& state = states_[key];
  const bool first = depth < state.shallowest;
  if (first) {
    state.shallowest = depth;
    ++explored_[depth];
  }
  // The outcome is a reference into the map, whose entries stay in place as later keys are added.
  return {first, state.outcome};
}

std::string CrashExplorer::Summary() const {
  auto depth = [&](int at) {
    return std::to_string(boundaries_[at]) + " boundaries, " + std::to_string(built_[at]) +
           " states built, " + std::to_string(explored_[at]) + " explored";
  };
  return depth(0) + "; then " + depth(1) + ", of finishing runs cut short; " +
         std::to_string(failed_) + " failed";
}

}  // namespace crash
