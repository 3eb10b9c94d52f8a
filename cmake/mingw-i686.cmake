# 32-bit Windows build with the MinGW-w64 cross compiler (Debian
# g++-mingw-w64-i686), posix thread model (GoogleTest needs std::mutex).
# Everything is linked statically (cmake/windows.cmake), the thread library
# included, so the DLLs import nothing but system DLLs. Programs built here
# run under Wine (cmake/wine.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(NXIO_MINGW_PREFIX i686-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${NXIO_MINGW_PREFIX}-gcc-posix ${NXIO_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${NXIO_MINGW_PREFIX}-g++-posix ${NXIO_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${NXIO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NXIO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
