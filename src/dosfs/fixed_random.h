#ifndef STARTWRIGHT_DOSFS_FIXED_RANDOM_H_
#define STARTWRIGHT_DOSFS_FIXED_RANDOM_H_

#include <cstdint>

namespace dosfs {

// The next number of a fixed pseudo-random sequence from `state`
// (splitmix64): the same on every run and every platform, for the fakes'
// torn sectors and the tests' samples.
inline std::uint64_t NextFixedRandom(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

}  // namespace dosfs

#endif  // STARTWRIGHT_DOSFS_FIXED_RANDOM_H_
