# Read by CPack for each package: the .deb installs into /usr and holds the
# Debian forms of the licence and the changelog, and the manual page that
# names /usr's paths (component debian); the archives hold the
# installation's folders at their top, with LICENSE, CHANGELOG.md and the
# page that names the configured prefix's paths (component docs). See
# packaging.cmake.
list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(extra debian)
else()
  set(CPACK_PACKAGING_INSTALL_PREFIX /)
  set(extra docs)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS ${build} ${CPACK_PACKAGE_NAME} Unspecified /
                                 ${build} ${CPACK_PACKAGE_NAME} ${extra} /)
