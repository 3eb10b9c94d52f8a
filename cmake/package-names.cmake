# Read by cpack for each generator (CPACK_PROJECT_CONFIG_FILE): the package
# file names, with the version of the CMake project.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_PACKAGE_FILE_NAME "NxIO-${CPACK_PACKAGE_VERSION}-win32")
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_PACKAGE_FILE_NAME "NxIO-${CPACK_PACKAGE_VERSION}-linux-i386")
elseif(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_DEBIAN_FILE_NAME "nxio_${CPACK_PACKAGE_VERSION}_i386.deb")  # Debian's name_version_arch
endif()
