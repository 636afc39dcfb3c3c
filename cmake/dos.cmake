# Cross build of the real-mode MS-DOS program STARTWR.COM with the host's
# g++ and its 32-bit multilib headers:
#   cmake -S . -B build-dos --toolchain cmake/dos.cmake && cmake --build build-dos
# The code is 32-bit code that runs in 16-bit real mode (-m16, a 386 or
# later); code, data, heap and stack share one 64 KB segment (tiny model).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(STARTWRIGHT_PLATFORM dos CACHE STRING "The platform the program is built for" FORCE)
set(STARTWRIGHT_TESTS OFF CACHE BOOL "Build the tests" FORCE)
set(CMAKE_BUILD_TYPE MinSizeRel CACHE STRING "The build type")

# No C library, no exceptions, no run-time type information, no unwind
# tables: the program brings the little run-time support it needs itself.
# Arguments go in registers (-mregparm=3), which saves a tenth of the code;
# everything in the program, the run-time included, is compiled alike.
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -mregparm=3 -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables \
-fno-unwind-tables -fno-threadsafe-statics -fno-pic -fno-pie -fno-stack-protector \
-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Os -DNDEBUG")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-m16 -nostdlib -static -no-pie -Wl,--gc-sections -Wl,--build-id=none -Wl,--no-warn-rwx-segments")
