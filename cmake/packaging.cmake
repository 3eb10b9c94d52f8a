# Installation and packages (included by the top CMakeLists.txt after the
# module and the reference host are defined, before the tools).
#
# The installed tree, the same under any prefix (Linux):
#   lib/i386-linux-gnu/nxio/NxIO32W.so     the module, loaded by path
#   lib/i386-linux-gnu/libnxhost.so        the reference host library
#   include/nxio/abi.h, nxhost.h ...       the binary interface; the host's C++ API
#   lib/i386-linux-gnu/cmake/NxIO/         the package config: find_package(NxIO)
#   share/doc/nxio/                        guides, LICENSE, CHANGELOG.md, the sample host
# plus what tools/ installs (nxrun, its man page and completion). On Windows
# the module lies in lib/nxio/, libnxhost.dll in bin/, and the documents and
# examples at the top.
# `bash scripts/release` makes the packages with CPack from this tree.

# The module's place is fixed relative to the programs (nxrun finds it at
# <bin>/../lib/i386-linux-gnu/nxio), so the library folder does not follow the
# prefix as GNUInstallDirs would (it gives lib/<arch> for /usr only).
if(NOT WIN32 AND CMAKE_LIBRARY_ARCHITECTURE)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (lib/<arch>)")
endif()
include(GNUInstallDirs)
# Debian's folder name for the documentation: the package name, nxio. (The
# Windows build's GoogleTest has already cached the variable empty, so it is
# set as a plain variable when it still holds the default.)
# On Windows the documents lie at the top of the tree, where a reader of
# the .zip looks first.
if(CMAKE_INSTALL_DOCDIR STREQUAL "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}")
  if(WIN32)
    set(CMAKE_INSTALL_DOCDIR .)
  else()
    set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/nxio)
  endif()
endif()
include(CMakePackageConfigHelpers)

set(NXIO_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/nxio)
set(NXIO_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/NxIO)
# Programs find libnxhost wherever the tree was unpacked.
if(NOT WIN32 AND NOT DEFINED CMAKE_INSTALL_RPATH)
  set(CMAKE_INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
endif()

# The reference host library has a versioned name on Linux, as a shared
# library of the system has: libnxhost.so.1 (its SONAME, which programs
# record) -> libnxhost.so.<version>, and libnxhost.so for the linker. The
# major number follows the project's, which changes with the C++ interface
# of nxhost.h as with the binary interface.
if(NOT WIN32)
  set_target_properties(nxhost PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endif()

install(TARGETS NxIO32W LIBRARY DESTINATION ${NXIO_MODULE_INSTALL_DIR})
set_target_properties(NxIO32W nxhost PROPERTIES INSTALL_RPATH "")  # they need no search path
install(TARGETS nxhost
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES include/nxio/abi.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/nxio)
# The reference host's public C++ interface; its other headers are internal.
install(FILES host/nxhost.h host/diagnose.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/nxio)

install(FILES README.md LICENSE CHANGELOG.md docs/host-guide.md docs/reference.md docs/runner.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/host/host.c examples/host/CMakeLists.txt examples/host/host.out
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/host)
file(GLOB NXIO_EXAMPLE_SCRIPTS ${PROJECT_SOURCE_DIR}/examples/*.nx)
install(FILES ${NXIO_EXAMPLE_SCRIPTS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The maintainer named in the packages and their changelog. The project has
# no mail host of its own yet: the default is an address under the domain
# reserved for examples, which no mail reaches; a distributor sets a real one.
set(NXIO_PACKAGE_CONTACT "The NxIO developers <developers@nxio.example>" CACHE STRING
  "Maintainer of the packages: name <address>")

# What Debian's layout asks of every package, in the Linux tree:
#   share/doc/nxio/copyright      the licence in the machine-readable format, made from LICENSE
#   share/doc/nxio/changelog.gz   CHANGELOG.md's releases in Debian's changelog format
#   share/lintian/overrides/nxio  what lintian is told to accept, and why
# (the manual page is compressed by tools/CMakeLists.txt). The Windows tree
# keeps LICENSE and CHANGELOG.md alone.
if(NOT WIN32)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE nxio_license)
  if(NOT nxio_license MATCHES "^([^\n]*)\n\nCopyright \\(c\\) ([^\n]*)\n\n(.*)$")
    message(FATAL_ERROR "LICENSE: expected a title, a line \"Copyright (c) YEAR HOLDER\" and the text")
  endif()
  set(nxio_copyright_holder "${CMAKE_MATCH_2}")
  string(STRIP "${CMAKE_MATCH_3}" nxio_license_text)
  # The text as a field's continuation lines: each starts with a space, an
  # empty line is " .".
  string(REPLACE "\n\n" "\n.\n" nxio_license_text "${nxio_license_text}")
  string(REPLACE "\n" "\n " nxio_license_text "${nxio_license_text}")
  file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: NxIO
Upstream-Contact: ${NXIO_PACKAGE_CONTACT}

Files: *
Copyright: ${nxio_copyright_holder}
License: Expat

License: Expat
 ${nxio_license_text}
")
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  find_program(NXIO_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.py
            ${PROJECT_SOURCE_DIR}/CHANGELOG.md nxio ${NXIO_VERSION} "${NXIO_PACKAGE_CONTACT}"
            ${PROJECT_BINARY_DIR}/debian/changelog
    COMMAND ${NXIO_GZIP} -9nf ${PROJECT_BINARY_DIR}/debian/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.py
    COMMENT "Debian changelog from CHANGELOG.md"
    VERBATIM)
  add_custom_target(nxio_debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # What lintian is told to accept, each with its reason (cmake/debian/lintian-overrides).
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME nxio)
endif()

# ---- the package config ---------------------------------------------------------
set(NXIO_MODULE_FILE ${NXIO_MODULE_INSTALL_DIR}/NxIO32W${CMAKE_SHARED_MODULE_SUFFIX})
if(WIN32)
  set(NXIO_HOST_LIBRARY ${CMAKE_INSTALL_BINDIR}/${CMAKE_SHARED_LIBRARY_PREFIX}nxhost${CMAKE_SHARED_LIBRARY_SUFFIX})
  set(NXIO_HOST_IMPORT_LIBRARY ${CMAKE_INSTALL_LIBDIR}/${CMAKE_IMPORT_LIBRARY_PREFIX}nxhost${CMAKE_IMPORT_LIBRARY_SUFFIX})
else()
  set(NXIO_HOST_LIBRARY ${CMAKE_INSTALL_LIBDIR}/${CMAKE_SHARED_LIBRARY_PREFIX}nxhost${CMAKE_SHARED_LIBRARY_SUFFIX})
  set(NXIO_HOST_IMPORT_LIBRARY ${NXIO_HOST_LIBRARY})
endif()
configure_package_config_file(cmake/NxIOConfig.cmake.in ${PROJECT_BINARY_DIR}/NxIOConfig.cmake
  INSTALL_DESTINATION ${NXIO_CMAKE_INSTALL_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR NXIO_MODULE_FILE NXIO_HOST_LIBRARY NXIO_HOST_IMPORT_LIBRARY)
# The version file also refuses a consumer that is not 32-bit.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/NxIOConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/NxIOConfig.cmake ${PROJECT_BINARY_DIR}/NxIOConfigVersion.cmake
  DESTINATION ${NXIO_CMAKE_INSTALL_DIR})

# ---- packages -----------------------------------------------------------------------
set(CPACK_PACKAGE_NAME NxIO)
set(CPACK_PACKAGE_VERSION ${NXIO_VERSION})  # the file names and the .deb's Version
set(CPACK_PACKAGE_VENDOR "The NxIO developers")
set(CPACK_PACKAGE_CONTACT "${NXIO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "io:: functions for the scripts of a formula engine, as a 32-bit module")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package-names.cmake)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR "DEB;TGZ")
endif()

set(CPACK_DEBIAN_PACKAGE_NAME nxio)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# Depends: computed from the shipped programs and libraries by
# dpkg-shlibdeps (Debian's dpkg-dev), so that every library they need comes
# from a package the .deb depends on; libnxhost, which the package holds
# itself, is found in the package's own library folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_LIBDIR})
# shlibs (libnxhost.so.1 comes from this package) and the ldconfig trigger
# that keeps the loader's cache in step with the library.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The extended description (CPack puts the summary above it and indents
# each line by one space).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "NxIO32W is a 32-bit module that gives a formula engine's scripts 16 io::
functions (formatted output and input, files, locale) in an integer and a
real flavour. The package holds the module, the reference host library, the
script runner nxrun, the header for host authors and the documentation.")
include(CPack)
