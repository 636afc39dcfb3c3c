// What the compiler and the standard library headers call without the
// hosted run-time: the failure paths of the containers, a pure virtual call,
// abort, and the registration of static destructors (never run: the
// program ends through DOS).
#include <bits/functexcept.h>

#include <cstdlib>
#include <new>

#include "msdos/runtime/exit_to_dos.h"

namespace {

// A container asked for more than memory can hold: the program's memory
// report, when installed, tells the user.
[[noreturn]] void OutOfMemory() {
  if (std::new_handler handler = std::get_new_handler()) handler();
  msdos::runtime::ExitToDos(255);
}

}  // namespace

namespace std {

// A size too large to allocate is a lack of memory.
void __throw_bad_alloc() { OutOfMemory(); }
void __throw_bad_array_new_length() { OutOfMemory(); }
void __throw_length_error(const char*) { OutOfMemory(); }
// A bad index or argument is a fault of the program: it ends as abort does.
void __throw_logic_error(const char*) { msdos::runtime::ExitToDos(255); }
void __throw_out_of_range(const char*) { msdos::runtime::ExitToDos(255); }
void __throw_out_of_range_fmt(const char*, ...) { msdos::runtime::ExitToDos(255); }
void __throw_invalid_argument(const char*) { msdos::runtime::ExitToDos(255); }
void __throw_bad_function_call() { msdos::runtime::ExitToDos(255); }

}  // namespace std

extern "C" {

void* __dso_handle = nullptr;

int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }

[[noreturn]] void __cxa_pure_virtual() { msdos::runtime::ExitToDos(255); }

[[noreturn]] void abort() noexcept { msdos::runtime::ExitToDos(255); }

}  // extern "C"
