# Running the cross-built programs under Wine: CTest (and GoogleTest's test
# discovery) start every Windows program through CMAKE_CROSSCOMPILING_EMULATOR.
# The Wine prefix lives in the build folder; it is made once, quietly, by the
# target wine_prefix, on which every program that runs under Wine depends.
find_program(NXIO_WINE wine REQUIRED)
find_program(NXIO_ENV env REQUIRED)
set(NXIO_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)

# No debug channels, no offer to install Mono or Gecko (nothing here needs
# them, and the offer would wait for an answer), and no debugger: a program
# that crashes ends at once and its test fails.
set(NXIO_WINE_ENVIRONMENT WINEPREFIX=${NXIO_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winedbg.exe=d)
set(CMAKE_CROSSCOMPILING_EMULATOR ${NXIO_ENV} ${NXIO_WINE_ENVIRONMENT} ${NXIO_WINE})

add_custom_command(
  OUTPUT ${NXIO_WINEPREFIX}/system.reg
  COMMAND ${CMAKE_COMMAND} -DWINEPREFIX=${NXIO_WINEPREFIX} -DWINE=${NXIO_WINE}
          -P ${CMAKE_CURRENT_LIST_DIR}/wine-prefix.cmake
  COMMENT "Creating the Wine prefix ${NXIO_WINEPREFIX}"
  VERBATIM)
add_custom_target(wine_prefix DEPENDS ${NXIO_WINEPREFIX}/system.reg)
