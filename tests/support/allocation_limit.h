#ifndef STARTWRIGHT_TESTS_SUPPORT_ALLOCATION_LIMIT_H_
#define STARTWRIGHT_TESTS_SUPPORT_ALLOCATION_LIMIT_H_

#include <cstddef>

// While one lives, every allocation of more than `bytes` fails the way an
// exhausted heap does: the new-handler is called, and without one
// std::bad_alloc is thrown. Needs allocation_limit.cc in the test binary.
class ScopedAllocationLimit {
 public:
  explicit ScopedAllocationLimit(std::size_t bytes);
  ScopedAllocationLimit(const ScopedAllocationLimit&) = delete;
  ScopedAllocationLimit& operator=(const ScopedAllocationLimit&) = delete;
  ~ScopedAllocationLimit();

 private:
  std::size_t previous_;
};

#endif  // STARTWRIGHT_TESTS_SUPPORT_ALLOCATION_LIMIT_H_
