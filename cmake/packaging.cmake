# Packages of the POSIX host program, made by
# `cmake --build build --target package`: a .tar.gz and a .deb, each holding
# the program, its data files, the manual page and the README. (The Windows
# build packs its .zip with the target windows_zip.)
configure_file(doc/startwright.1.in ${CMAKE_BINARY_DIR}/startwright.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/startwright.1 DESTINATION share/man/man1)
install(FILES README.md DESTINATION share/doc/startwright)
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})

set(CPACK_PACKAGE_NAME startwright)
set(CPACK_PACKAGE_VENDOR "Startwright")
set(CPACK_PACKAGE_CONTACT "Startwright developers <startwright@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Writes the start-up files of a game boot floppy")
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_STRIP_FILES ON)
# The program is linked statically: it depends on nothing at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_prefix.cmake)
include(CPack)
