# What the Windows build needs beyond the module's own settings (included by
# the top CMakeLists.txt when building for Windows).

# Every program and DLL links the GCC and C++ run times and the thread
# library statically, so that it runs with nothing but the system's DLLs (on
# Windows or under Wine).
add_link_options(-static-libgcc -static-libstdc++ -static)

# Programs and the host DLL go to one folder, so that the programs find
# nxhost.dll next to them. Modules loaded by path (NxIO32W.dll, the partial
# host) stay where they are built.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# GoogleTest is built from its sources for this target (Debian's googletest
# package); it defines the same target names (GTest::gtest, GTest::gtest_main)
# that find_package gives the Linux build.
if(NXIO_TESTS)
  set(NXIO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
  if(NOT EXISTS ${NXIO_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${NXIO_GOOGLETEST_SOURCE} (apt-get install googletest)")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${NXIO_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Third-party code: not held to the project's warning options.
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "-w")
endif()

# Wine runs the tests (and bench/run --windows, on the windows32 preset's
# build): a build without tests, such as the release build, makes no prefix.
if(CMAKE_CROSSCOMPILING AND NXIO_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/wine.cmake)
endif()
