#ifndef STARTWRIGHT_TESTS_SUPPORT_IMAGE_STATES_H_
#define STARTWRIGHT_TESTS_SUPPORT_IMAGE_STATES_H_

// The states of a disk image in memory that a crash test runs the program
// on, each kept as no more than the sectors where it differs from the image
// the test began with: a state costs what a run changed, never a copy of
// the image (a FAT32 volume is 33 MB), and one MemoryBlockFile holds each
// in turn while the program runs on it.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "crash_explorer.h"
#include "fatfs/memory_block_file.h"

namespace image_states {

// Sector number to its bytes.
using Sectors = std::map<std::uint64_t, std::vector<char>>;

// The image at one commit of a run (or at its end): what was committed,
// and what was written since, in order.
struct Boundary {
  Sectors committed;
  std::vector<fatfs::PendingChange> pending;
};

class Workbench {
 public:
  explicit Workbench(std::vector<char> start);
  Workbench(const Workbench&) = delete;
  Workbench& operator=(const Workbench&) = delete;

  // The image the program runs on.
  fatfs::MemoryBlockFile& image() { return image_; }
  std::uint64_t size() const { return start_.size(); }

  // Makes the image hold `state`, all of it committed, with no failure set
  // and nothing recorded.
  void Load(const Sectors& state);
  // From now on, each commit of the image adds the image as it stands to
  // `boundaries` (none when null), then calls `at_commit` (when set) with
  // the commit's number, from 1.
  void Record(std::vector<Boundary>* boundaries, std::function<void(std::size_t)> at_commit);
  // The image as it stands.
  Boundary Now();

  // The state a cut at `boundary` leaves with `choice`: the pending changes
  // kept applied in order, the torn one as bytes of no meaning fixed by
  // its index (as MemoryBlockFile::CrashState tears one).
  Sectors CrashState(const Boundary& boundary, const crash::CrashChoice& choice) const;
  // The image with every change of `boundary`, committed or not.
  static Sectors Written(const Boundary& boundary);
  // The whole image `state` stands for: a copy, for an image file.
  std::vector<char> Bytes(const Sectors& state) const;

 private:
  std::vector<char> StartOf(std::uint64_t sector) const;
  void Put(std::uint64_t sector, const std::vector<char>& bytes);
  void NotePending();
  void AtCommit();

  const std::vector<char> start_;
  fatfs::MemoryBlockFile image_;
  std::set<std::uint64_t> touched_;  // every sector that may differ from the start
  std::vector<Boundary>* boundaries_ = nullptr;
  std::function<void(std::size_t)> at_commit_;
  std::size_t commits_ = 0;
};

// What tells states of one start apart: the image's size and a hash of
// the sectors where it differs from the start.
std::string KeyOf(const Sectors& state, std::uint64_t size);

}  // namespace image_states

#endif  // STARTWRIGHT_TESTS_SUPPORT_IMAGE_STATES_H_
