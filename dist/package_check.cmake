# Read by cpack before it makes a package. Debian refuses statically linked
# programs, and the package wants its man page and changelog compressed: only
# a build directory configured for the package has both.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_ODOVANT_PACKAGE)
  message(FATAL_ERROR
    "This build directory is not configured for the Debian package. "
    "Make the package in a build directory of its own:\n"
    "  cmake -S ${CPACK_ODOVANT_SOURCE_DIR} -B ${CPACK_ODOVANT_SOURCE_DIR}/build-deb -DODOVANT_PACKAGE=ON\n"
    "  cmake --build ${CPACK_ODOVANT_SOURCE_DIR}/build-deb -j\"$(nproc)\"\n"
    "  cd ${CPACK_ODOVANT_SOURCE_DIR}/build-deb && cpack -G DEB")
endif()
