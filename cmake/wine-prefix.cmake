# cmake -DWINEPREFIX=<folder> -DWINE=<wine> -P wine-prefix.cmake
# Creates the Wine prefix in one go and waits until Wine has written it, with
# Wine's messages in <folder>.log instead of on the terminal.
cmake_minimum_required(VERSION 3.20)
get_filename_component(wine_dir ${WINE} DIRECTORY)
find_program(WINESERVER NAMES wineserver wineserver-stable HINTS ${wine_dir} /usr/lib/wine PATHS /usr/lib/wine)
set(ENV{WINEPREFIX} ${WINEPREFIX})
set(ENV{WINEDEBUG} -all)
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml,winedbg.exe=d")
execute_process(COMMAND ${WINE} wineboot --init
  OUTPUT_FILE ${WINEPREFIX}.log ERROR_FILE ${WINEPREFIX}.log RESULT_VARIABLE result)
if(WINESERVER)
  execute_process(COMMAND ${WINESERVER} --wait)  # the registry is on disk once the server has gone
endif()
if(NOT result EQUAL 0 OR NOT EXISTS ${WINEPREFIX}/system.reg)
  file(READ ${WINEPREFIX}.log log)
  message(FATAL_ERROR "wineboot could not create ${WINEPREFIX} (${result}):\n${log}")
endif()
