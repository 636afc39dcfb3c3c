# Fails the configuration when a test source of the tree (a *_test.cc that
# defines tests) is part of no test target: a test that nothing builds never
# runs. Included at the end of
# tests/CMakeLists.txt, once every test target is defined. A platform leaf's
# tests are built by that platform's configuration only, and the end-to-end
# tests by the configurations that run them.
set(test_targets startwright_core_tests startwright_host_tests startwright_e2e_tests
    startwright_slow_tests startwright_dosbox_run_tests)
set(built_tests "")
foreach(target IN LISTS test_targets)
  if(NOT TARGET ${target})
    continue()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${folder})
    list(APPEND built_tests ${source})
  endforeach()
endforeach()

set(other_platforms src/msdos/)
if(WIN32)
  list(APPEND other_platforms src/posix/)
else()
  list(APPEND other_platforms src/windows/)
endif()
if(NOT TARGET startwright_e2e_tests)
  list(APPEND other_platforms tests/e2e/)
endif()

file(GLOB_RECURSE tree_tests CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
     ${PROJECT_SOURCE_DIR}/src/*_test.cc ${PROJECT_SOURCE_DIR}/tests/*_test.cc
     ${PROJECT_SOURCE_DIR}/fuzz/*_test.cc ${PROJECT_SOURCE_DIR}/bench/*_test.cc)
set(unbuilt "")
foreach(test IN LISTS tree_tests)
  set(elsewhere FALSE)
  foreach(prefix IN LISTS other_platforms)
    string(FIND "${test}" "${prefix}" at)
    if(at EQUAL 0)
      set(elsewhere TRUE)
    endif()
  endforeach()
  # Only a file that defines tests is one (not program_under_test.cc).
  file(STRINGS ${PROJECT_SOURCE_DIR}/${test} defines_tests REGEX "^(TYPED_)?TEST(_F|_P)?\\(" LIMIT_COUNT 1)
  if(NOT elsewhere AND defines_tests AND NOT "${PROJECT_SOURCE_DIR}/${test}" IN_LIST built_tests)
    list(APPEND unbuilt ${test})
  endif()
endforeach()
if(unbuilt)
  list(JOIN unbuilt ", " unbuilt)
  message(FATAL_ERROR "These tests are part of no test target, so they never run: ${unbuilt}")
endif()
