#include "allocation_limit.h"

#include <cstdlib>
#include <new>

namespace {

std::size_t g_limit = 0;  // 0: no limit

}  // namespace

ScopedAllocationLimit::ScopedAllocationLimit(std::size_t bytes) : previous_(g_limit) {
  g_limit = bytes;
}

ScopedAllocationLimit::~ScopedAllocationLimit() { g_limit = previous_; }

void* operator new(std::size_t size) {
  for (;;) {
    if (g_limit == 0 || size <= g_limit) {
      if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    }
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
