# The Windows side of the suite (included by tests/CMakeLists.txt).

# The program exports the module's message-box seam, so that no window opens.
target_sources(nxio_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/message_box_seam.cpp)
if(TARGET wine_prefix)
  add_dependencies(nxio_tests wine_prefix)  # test discovery runs the program under Wine
endif()

# The DLL a host installs: exactly one export, NxDll32W, and imports of system
# DLLs only (the GCC and C++ run times are linked in).
find_program(NXIO_OBJDUMP NAMES ${NXIO_MINGW_PREFIX}-objdump objdump REQUIRED)
add_test(NAME windows.NxIO32W.ExportsAndImports
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${NXIO_OBJDUMP} -DDLL=$<TARGET_FILE:NxIO32W>
          "-DEXPORTS=NxDll32W" "-DIMPORTS=KERNEL32.dll;msvcrt.dll;USER32.dll"
          -P ${CMAKE_CURRENT_LIST_DIR}/check_dll.cmake)
