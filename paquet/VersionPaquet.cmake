# Read by cpack as the package is made: the version of the commit built, as Version.cmake wrote it.
file(READ ${CPACK_PMUPSTOCK_VERSION} CPACK_PACKAGE_VERSION)
set(CPACK_DEBIAN_PACKAGE_VERSION ${CPACK_PACKAGE_VERSION})
