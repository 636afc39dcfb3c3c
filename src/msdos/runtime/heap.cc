#include "msdos/runtime/heap.h"

#include <cstdint>

#include "msdos/runtime/memory_layout.h"

extern "C" char __bss_end[];

namespace msdos::runtime {

namespace {

// Each block starts with a header that holds its size (header included, a
// multiple of 4) and, in the low bit, whether it is in use. The blocks run
// back to back from the heap's start to its end; free neighbours are merged
// when a search passes them.
using Header = std::uint32_t;
constexpr Header kInUse = 1;
constexpr std::size_t kHeaderBytes = sizeof(Header);
constexpr std::size_t kSmallestBlock = 2 * kHeaderBytes;

char* g_start = nullptr;
char* g_end = nullptr;
std::size_t g_in_use = 0;
std::size_t g_peak = 0;

Header& HeaderAt(char* block) { return *reinterpret_cast<Header*>(block); }
std::size_t SizeOf(char* block) { return HeaderAt(block) & ~kInUse; }
bool IsFree(char* block) { return (HeaderAt(block) & kInUse) == 0; }

void SetUp() {
  g_start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(__bss_end) + 3) & ~3u);
  g_end = reinterpret_cast<char*>(kStackTop - kStackBytes);
  HeaderAt(g_start) = static_cast<Header>(g_end - g_start);
}

// Merges the free blocks that follow the free block `block`.
void MergeFollowing(char* block) {
  for (char* next = block + SizeOf(block); next < g_end && IsFree(next); next = block + SizeOf(block)) {
    HeaderAt(block) += static_cast<Header>(SizeOf(next));
  }
}

}  // namespace

void* Allocate(std::size_t size) {
  if (g_start == nullptr) SetUp();
  if (size > static_cast<std::size_t>(g_end - g_start)) return nullptr;
  std::size_t wanted = ((size + 3) & ~std::size_t{3}) + kHeaderBytes;
  // Best fit: the smallest free block that is large enough, so that large
  // free blocks stay whole for the strings that grow to long lines.
  char* best = nullptr;
  for (char* block = g_start; block < g_end; block += SizeOf(block)) {
    if (!IsFree(block)) continue;
    MergeFollowing(block);
    std::size_t have = SizeOf(block);
    if (have >= wanted && (best == nullptr || have < SizeOf(best))) best = block;
  }
  if (best == nullptr) return nullptr;
  std::size_t have = SizeOf(best);
  if (have - wanted >= kSmallestBlock) {
    HeaderAt(best + wanted) = static_cast<Header>(have - wanted);
    have = wanted;
  }
  HeaderAt(best) = static_cast<Header>(have) | kInUse;
  g_in_use += have;
  if (g_in_use > g_peak) g_peak = g_in_use;
  return best + kHeaderBytes;
}

void Release(void* memory) {
  if (memory == nullptr) return;
  char* block = static_cast<char*>(memory) - kHeaderBytes;
  HeaderAt(block) &= ~kInUse;
  g_in_use -= SizeOf(block);
}

std::size_t HeapInUse() { return g_in_use; }
std::size_t HeapPeak() { return g_peak; }
std::size_t HeapSize() {
  if (g_start == nullptr) SetUp();
  return static_cast<std::size_t>(g_end - g_start);
}

}  // namespace msdos::runtime
