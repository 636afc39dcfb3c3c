# GoogleTest for a cross build: built with the project's own compiler from
# the sources in GTEST_SOURCE_DIR (Debian's googletest package puts them in
# /usr/src/googletest), giving the targets find_package(GTest) gives.
set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")

if(NOT TARGET GTest::gtest_main)
  if(EXISTS ${GTEST_SOURCE_DIR}/googletest/CMakeLists.txt)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(${GTEST_SOURCE_DIR}/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    if(NOT TARGET GTest::gtest_main)  # recent GoogleTest names them itself
      add_library(GTest::gtest ALIAS gtest)
      add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
  endif()
endif()

if(TARGET GTest::gtest_main)
  set(GTEST_LIBRARIES GTest::gtest)
  set(GTEST_MAIN_LIBRARIES GTest::gtest_main)
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(GTest REQUIRED_VARS GTEST_MAIN_LIBRARIES GTEST_SOURCE_DIR)
