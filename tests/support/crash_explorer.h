#ifndef STARTWRIGHT_TESTS_SUPPORT_CRASH_EXPLORER_H_
#define STARTWRIGHT_TESTS_SUPPORT_CRASH_EXPLORER_H_

#include <compare>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The states a power cut can leave, built from what a run left pending at
// each of its commit boundaries, and the bookkeeping of a test that runs
// the program on each. Nothing here knows what a disk is: a boundary is
// only its list of pending changes, each a sector of data (which a cut can
// tear) or not. The fake's FakeDisk and a disk image, whose every pending
// change is a sector, both fit.
namespace crash {

// One state a cut at a boundary can leave: which of the changes pending
// there reached the disk, and which one, if any, reached it torn.
struct CrashChoice {
  std::vector<bool> kept;  // by the changes' order
  std::optional<std::size_t> torn;
  auto operator<=>(const CrashChoice&) const = default;
};

// How many of the states a boundary allows are built.
enum class Breadth {
  // Where at most kEverySubsetUpTo changes are pending, every subset of
  // them; beyond, every prefix and suffix of them and kSampledSubsets
  // subsets from a fixed seed. Also, every prefix that ends at a sector of
  // data, with that sector torn.
  kEveryCut,
  // Every prefix of the changes, as a disk that writes in order leaves them.
  kPrefixes,
};
inline constexpr std::size_t kEverySubsetUpTo = 10;
inline constexpr std::size_t kSampledSubsets = 500;

// The choices to build at a boundary whose pending changes are, in order,
// data (true) or names (false); each choice once, the same on every run.
std::vector<CrashChoice> CrashChoices(const std::vector<bool>& data_changes, Breadth breadth);

// "3 pending: kept LINE; lost LINE; torn LINE", `changes` naming the
// pending changes in order.
std::string DescribeChoice(const CrashChoice& choice, const std::vector<std::string>& changes);

// Calls `visit(boundary, choice)` for every choice at every boundary, the
// boundaries in order; `data_changes(disk)` tells a boundary's changes apart.
template <typename Disk, typename DataChanges, typename Visit>
void ForEachCrash(const std::vector<Disk>& boundaries, Breadth breadth, DataChanges data_changes,
                  Visit visit) {
  for (std::size_t at = 0; at < boundaries.size(); ++at) {
    for (const CrashChoice& choice : CrashChoices(data_changes(boundaries[at]), breadth)) {
      visit(at, choice);
    }
  }
}

// The bookkeeping of one exploration, at two depths: the states a cut of
// the explored run leaves (depth 0), and those a cut of a run that
// finishes one of them leaves (depth 1). States are known by a key that
// says all they leave that matters (a drive's files, an image's bytes),
// so that states alike are run once; each may have an outcome noted, what
// finishing it left, for later states to be held to.
class CrashExplorer {
 public:
  static constexpr int kDepths = 2;

  explicit CrashExplorer(std::size_t failures_shown = 3) : failures_shown_(failures_shown) {}

  struct Visit {
    // True when no state alike was explored at this depth before: it is to
    // be run and checked, and counts as explored. A state explored at
    // depth 0 is explored at depth 1 too, not the other way round.
    bool first;
    // The outcome noted for the state, empty until one is: the caller
    // writes it once it has run the state.
    std::string& outcome;
  };
  Visit See(const std::string& key, int depth);

  void CountBoundaries(int depth, std::size_t count) { boundaries_[depth] += count; }
  // Counts a state that failed its checks; true while it is among the
  // first `failures_shown`, whose reports are to be shown in full.
  bool Fail() { return ++failed_ <= failures_shown_; }

  std::size_t boundaries(int depth) const { return boundaries_[depth]; }
  // The states built at a depth (every call of See), and those explored.
  std::size_t built(int depth) const { return built_[depth]; }
  std::size_t explored(int depth) const { return explored_[depth]; }
  std::size_t failed() const { return failed_; }
  // "15 boundaries, 126 states built, 39 explored; then 280 boundaries,
  // 1400 states built, 56 explored, of finishing runs cut short; 0 failed".
  std::string Summary() const;

 private:
  struct State {
    int shallowest = kDepths;  // the smallest depth it was explored at
    std::string outcome;
  };
  std::map<std::string, State> states_;
  std::size_t boundaries_[kDepths] = {};
  std::size_t built_[kDepths] = {};
  std::size_t explored_[kDepths] = {};
  std::size_t failed_ = 0;
  std::size_t failures_shown_;
};

}  // namespace crash

#endif  // STARTWRIGHT_TESTS_SUPPORT_CRASH_EXPLORER_H_
