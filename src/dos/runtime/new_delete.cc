// operator new and delete over the heap. An allocation that fails calls the
// installed new handler and tries again, as the standard says; the
// program's handler reports the failure and never comes back. Without one
// the program ends at once with status 255.
#include <cstddef>
#include <new>

#include "dos/runtime/heap.h"
#include "dos/runtime/program_end.h"

namespace std {

const nothrow_t nothrow{};

namespace {
new_handler g_new_handler = nullptr;
}  // namespace

new_handler set_new_handler(new_handler handler) noexcept {
  new_handler previous = g_new_handler;
  g_new_handler = handler;
  return previous;
}

new_handler get_new_handler() noexcept { return g_new_handler; }

}  // namespace std

namespace {

void* AllocateOrHandle(std::size_t size) {
  for (;;) {
    if (void* block = dos_runtime::Allocate(size)) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) dos_runtime::EndProgram(255);
    handler();
  }
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrHandle(size); }
void* operator new[](std::size_t size) { return AllocateOrHandle(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return dos_runtime::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return dos_runtime::Allocate(size);
}
void operator delete(void* block) noexcept { dos_runtime::Release(block); }
void operator delete[](void* block) noexcept { dos_runtime::Release(block); }
void operator delete(void* block, std::size_t) noexcept { dos_runtime::Release(block); }
void operator delete[](void* block, std::size_t) noexcept { dos_runtime::Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { dos_runtime::Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  dos_runtime::Release(block);
}
