# The installation of the POSIX host program beside the program and its data,
# and its packages, made by `cmake --build build --target package`: a .tar.gz
# and a .deb. (The Windows build packs its .zip with the target windows_zip.)
#
# The files are in three install components:
# - Unspecified, the default: the program, the data, the README and the
#   manual (doc/manual.md), in every installation and package;
# - docs: the manual page (gzipped) naming the configured prefix's paths,
#   LICENSE and CHANGELOG.md beside the README, in a plain installation and
#   the .tar.gz;
# - debian, only where asked for: what the .deb holds in their place, in
#   Debian's forms (the page naming /usr's paths, copyright, changelog.gz),
#   and the lintian override.
# package_prefix.cmake picks each package's components.
set(debian_files ${CMAKE_BINARY_DIR}/debian)

set(CPACK_GENERATOR TGZ DEB)
set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_PACKAGE_NAME startwright)
set(CPACK_PACKAGE_VENDOR "Startwright")
set(CPACK_PACKAGE_CONTACT "Startwright developers <startwright@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Writes the start-up files of a game boot floppy")
set(CPACK_PACKAGE_DESCRIPTION [[
Startwright writes a:\autoexec.bat and a:\config.sys of a DOS boot floppy
from which a game runs with the right drivers and enough conventional memory.
It asks three questions (is Windows 95 installed, are CD-ROM drivers wanted,
which game is to be played), then builds each file from a ready-made section
chosen by the answers and the lines of the machine's own start-up files that
its word lists keep.

As in a DOS emulator, host folders or disk images stand for the drives: FAT
floppy and hard disk images, fixed VHDs and block devices. A run that fails
leaves the floppy as it was.]])
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_STRIP_FILES ON)
# The values reach CPack as they stand, backslashes included.
set(CPACK_VERBATIM_VARIABLES ON)
# A program installed among the games (-DCMAKE_INSTALL_BINDIR=games) is in
# Debian's section of them.
if(CMAKE_INSTALL_BINDIR MATCHES "(^|/)games$")
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
else()
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_prefix.cmake)

# The newest version of CHANGELOG.md is this one: its date is the manual
# page's, and the .deb's changelog is made from the file.
file(READ ${PROJECT_SOURCE_DIR}/CHANGELOG.md changelog)
if(NOT changelog MATCHES "\n## ([^ \n]+) \\(([0-9]+-[0-9]+-[0-9]+)\\)\n"
   OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md must begin its versions with \"## ${PROJECT_VERSION} (YYYY-MM-DD)\"")
endif()
set(STARTWRIGHT_RELEASE_DATE ${CMAKE_MATCH_2})
# The copyright line and the terms of LICENSE, for the manual page and the
# .deb's copyright file.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE must hold a line \"Copyright (c) YEAR HOLDERS\" and then the terms")
endif()
set(STARTWRIGHT_COPYRIGHT ${CMAKE_MATCH_1})
string(REPLACE "\n\n" "\n.\n" terms "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " terms "${terms}")
set(STARTWRIGHT_LICENSE_TEXT " ${terms}")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE)

# Where the manual page says things are. An installation's page (a plain
# one, and the .tar.gz, which keeps its folders) names the full paths under
# the prefix the build was configured with; the .deb's those under /usr, its
# prefix, and its licence by Debian's name.
foreach(dir BINDIR DATADIR DOCDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(STARTWRIGHT_USR_${dir} ${CMAKE_INSTALL_${dir}})
  else()
    set(STARTWRIGHT_USR_${dir} /usr/${CMAKE_INSTALL_${dir}})
  endif()
endforeach()
set(STARTWRIGHT_DATA_FROM_PROGRAM ${data_from_program})
# startwright_manual_page(OUTPUT BINDIR DATADIR DOCDIR LICENSE) writes the
# page from doc/startwright.1.in with those paths.
function(startwright_manual_page output bindir datadir docdir license)
  set(STARTWRIGHT_PAGE_BINDIR ${bindir})
  set(STARTWRIGHT_PAGE_DATADIR ${datadir})
  set(STARTWRIGHT_PAGE_DOCDIR ${docdir})
  set(STARTWRIGHT_PAGE_LICENSE ${license})
  configure_file(${PROJECT_SOURCE_DIR}/doc/startwright.1.in ${output} @ONLY)
endfunction()
startwright_manual_page(${CMAKE_BINARY_DIR}/startwright.1 ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_DATADIR} ${CMAKE_INSTALL_FULL_DOCDIR} LICENSE)
startwright_manual_page(${debian_files}/startwright.1 ${STARTWRIGHT_USR_BINDIR}
  ${STARTWRIGHT_USR_DATADIR} ${STARTWRIGHT_USR_DOCDIR} copyright)

# Debian's documentation is gzipped with -9n: the same input, the same bytes.
find_program(STARTWRIGHT_GZIP gzip REQUIRED)
function(startwright_gzip input output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DGZIP=${STARTWRIGHT_GZIP} -DINPUT=${input} -DOUTPUT=${output}
            -P ${PROJECT_SOURCE_DIR}/packaging/gzip.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/packaging/gzip.cmake
    COMMENT "Compressing ${output}" VERBATIM)
endfunction()
startwright_gzip(${CMAKE_BINARY_DIR}/startwright.1 ${CMAKE_BINARY_DIR}/startwright.1.gz)
startwright_gzip(${debian_files}/startwright.1 ${debian_files}/startwright.1.gz)
add_custom_command(OUTPUT ${debian_files}/changelog
  COMMAND ${CMAKE_COMMAND} -E make_directory ${debian_files}
  COMMAND sh ${PROJECT_SOURCE_DIR}/packaging/debian-changelog.sh ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          ${CPACK_PACKAGE_NAME} ${CPACK_PACKAGE_CONTACT} ${debian_files}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/packaging/debian-changelog.sh
  COMMENT "Writing the Debian changelog from CHANGELOG.md" VERBATIM)
startwright_gzip(${debian_files}/changelog ${debian_files}/changelog.gz)
add_custom_target(startwright_docs ALL
                  DEPENDS ${CMAKE_BINARY_DIR}/startwright.1.gz ${debian_files}/startwright.1.gz
                          ${debian_files}/changelog.gz)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${debian_files}/copyright @ONLY)

# `cmake --install --strip` and the packages' CPACK_STRIP_FILES strip the
# program; this strips it as Debian does, of the sections a program never
# reads (the compilers' .comment, the .note that lintian names).
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
  set(installed_program "\$ENV{DESTDIR}${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:startwright>")
else()
  set(installed_program
      "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:startwright>")
endif()
if(CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"${installed_program}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()
install(FILES README.md doc/manual.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/startwright.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT docs)
install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
install(FILES ${debian_files}/startwright.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT debian EXCLUDE_FROM_ALL)
# Debian wants these at its own paths, whatever the other folders.
install(FILES ${debian_files}/copyright ${debian_files}/changelog.gz
        DESTINATION share/doc/${CPACK_PACKAGE_NAME} COMPONENT debian EXCLUDE_FROM_ALL)

# Linked statically (src/posix/CMakeLists.txt says when), the program depends
# on nothing at run time, and the .deb tells lintian that this is meant;
# otherwise dpkg-shlibdeps works out what the .deb depends on.
get_target_property(link_options startwright LINK_OPTIONS)
if("-static" IN_LIST link_options)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
  string(REGEX REPLACE "^/" "" STARTWRIGHT_DEB_PROGRAM ${STARTWRIGHT_USR_BINDIR}/startwright)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/lintian-overrides.in
                 ${debian_files}/lintian-overrides @ONLY)
  install(FILES ${debian_files}/lintian-overrides DESTINATION share/lintian/overrides
          RENAME ${CPACK_PACKAGE_NAME} COMPONENT debian EXCLUDE_FROM_ALL)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
