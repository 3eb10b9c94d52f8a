# The Windows side of the suite (included by tests/CMakeLists.txt).

# The program exports the module's message-box seam, so that no window opens.
target_sources(nxio_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/message_box_seam.cpp)
if(TARGET wine_prefix)
  add_dependencies(nxio_tests wine_prefix)  # test discovery runs the program under Wine
endif()

# The unit tests of the own formatter and scanner drive them with char16_t
# text, which is not NxChar here; on Windows those routines are checked by the
# conformance program below, against the real functions, on the same tables.
# The allocation test reads the object files with nm through popen, a fact
# of the sources that the Linux build checks.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/crt_printf_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crt_scanf_test.cpp ${CMAKE_CURRENT_LIST_DIR}/format_allocation_test.cpp
  PROPERTIES HEADER_FILE_ONLY TRUE)

# The DLL a host installs: exactly one export, NxDll32W, and imports of system
# DLLs only (the GCC and C++ run times are linked in). The module formats and
# scans with its own run time: it imports none of the platform's formatters
# and scanners, which only the conformance program calls.
find_program(NXIO_OBJDUMP NAMES ${NXIO_MINGW_PREFIX}-objdump objdump REQUIRED)
add_test(NAME windows.NxIO32W.ExportsAndImports
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${NXIO_OBJDUMP} -DDLL=$<TARGET_FILE:NxIO32W>
          "-DEXPORTS=NxDll32W" "-DIMPORTS=KERNEL32.dll;msvcrt.dll;USER32.dll"
          "-DFORBIDDEN=wsprintfW;fwprintf;swscanf;fwscanf"
          -P ${CMAKE_CURRENT_LIST_DIR}/check_dll.cmake)

# Differential conformance: the own formatter and scanner (src/crt/), with
# the module's own road to a stream (the engines' print and the platform's
# text-mode output and input), against wsprintfW, fwprintf, swscanf and
# fwscanf, which the program calls itself (conformance/real_functions.h).
file(GLOB NXIO_CONFORMANCE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/conformance/*.cpp)
add_executable(nxio_conformance ${NXIO_CONFORMANCE_SOURCES})
target_include_directories(nxio_conformance PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(nxio_conformance PRIVATE nxio_engines GTest::gtest)
if(TARGET wine_prefix)
  add_dependencies(nxio_conformance wine_prefix)
endif()
# 100,000 random cases per function by default; run the program by hand
# with --cases=N (and --seed=S) for more.
gtest_discover_tests(nxio_conformance TEST_PREFIX conformance. DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 1800)
