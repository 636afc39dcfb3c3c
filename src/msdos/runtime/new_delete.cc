// operator new and delete over the heap. An allocation that fails calls the
// installed new handler and tries again, as the standard says; the
// program's handler reports the failure and never comes back. Without one
// the program ends at once with status 255.
#include <cstddef>
#include <new>

#include "msdos/runtime/heap.h"
#include "msdos/runtime/exit_to_dos.h"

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
    if (void* block = msdos::runtime::Allocate(size)) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) msdos::runtime::ExitToDos(255);
    handler();
  }
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrHandle(size); }
void* operator new[](std::size_t size) { return AllocateOrHandle(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return msdos::runtime::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return msdos::runtime::Allocate(size);
}
void operator delete(void* block) noexcept { msdos::runtime::Release(block); }
void operator delete[](void* block) noexcept { msdos::runtime::Release(block); }
void operator delete(void* block, std::size_t) noexcept { msdos::runtime::Release(block); }
void operator delete[](void* block, std::size_t) noexcept { msdos::runtime::Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { msdos::runtime::Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  msdos::runtime::Release(block);
}
