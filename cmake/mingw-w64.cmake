# Cross build of the Windows program with Debian's MinGW-w64 compilers:
#   cmake -S . -B build-win --toolchain cmake/mingw-w64.cmake
# The "-posix" compilers give std::thread, which the tests use. The program
# links statically, so startwright.exe needs no DLL beside it. CTest runs the
# cross-built tests under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(STARTWRIGHT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${STARTWRIGHT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${STARTWRIGHT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${STARTWRIGHT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${STARTWRIGHT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# WINEDEBUG=-all keeps Wine's own notes off the programs' standard error.
# The tests are listed when CTest runs them, so that a build needs no Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env WINEDEBUG=-all wine)
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# There is no GoogleTest for MinGW to find: the tests build it from the
# sources of Debian's googletest package (see windows/FindGTest.cmake).
# Without them, the program alone is built.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/windows)
if(NOT EXISTS /usr/src/googletest/googletest/CMakeLists.txt AND NOT DEFINED GTEST_SOURCE_DIR)
  set(STARTWRIGHT_TESTS OFF CACHE BOOL "Build the tests")
endif()
