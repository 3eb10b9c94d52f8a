# cmake -DBUILD=<build folder> -DWORK=<scratch folder> -DCONSUMER=<tests/abi/consumer>
#       -DMODULE_DIR=.. -DLIBDIR=.. -DDOCDIR=.. -DGENERATOR=.. -DMAKE_PROGRAM=..
#       [-DTOOLCHAIN=<file> -DEMULATOR=<a|b|c> -DWINDOWS=1] -P installed_tree.cmake
# What a host author does with a release: install the tree (stripped), build the sample
# host from its installed copy against it with find_package(NxIO), run it on
# the installed module and compare its output with the expectation shipped
# next to it; then the same for a C++ program on the reference host library.
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
# Stripped, as the packages ship it (CPACK_STRIP_FILES).
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix} --strip
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${err}")
endif()

if(WINDOWS)
  set(module ${MODULE_DIR}/NxIO32W.dll)
else()
  set(module ${MODULE_DIR}/NxIO32W.so)
endif()
# Where the runner and host authors find things.
foreach(path ${module} include/nxio/abi.h include/nxio/nxhost.h ${LIBDIR}/cmake/NxIO/NxIOConfig.cmake
             ${DOCDIR}/host-guide.md ${DOCDIR}/LICENSE ${DOCDIR}/CHANGELOG.md ${DOCDIR}/examples/host/host.c)
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "the installed tree has no ${path}")
  endif()
endforeach()

string(REPLACE "|" ";" emulator "${EMULATOR}")
set(options -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_BUILD_TYPE=Release)
if(WINDOWS)
  # The cross tool chain searches packages under its own root only: name the folder.
  list(APPEND options -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DNxIO_DIR=${prefix}/${LIBDIR}/cmake/NxIO)
  set(drive "Z:")  # Wine's name for the Unix root
  set(program_suffix .exe)
else()
  list(APPEND options -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_PREFIX_PATH=${prefix})
  set(drive "")
  set(program_suffix "")
endif()

# build_and_run(NAME SOURCE-FOLDER PROGRAM EXPECTED-TEXT ARGS...)
function(build_and_run name source program expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${source} -B ${WORK}/${name} ${options}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(result EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/${name}
      RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${name}: configuring or building against the installed tree failed:\n${out}${err}")
  endif()
  execute_process(COMMAND ${emulator} ${WORK}/${name}/${program}${program_suffix} ${ARGN}
    WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r\n" "\n" out "${out}")  # the Windows run time's text-mode line ends
  if(NOT result EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "${name} (status ${result}) printed:\n${out}${err}\nexpected:\n${expected}")
  endif()
endfunction()

file(READ ${prefix}/${DOCDIR}/examples/host/host.out expected)
build_and_run(sample-host ${prefix}/${DOCDIR}/examples/host host "${expected}"
  ${drive}${prefix}/${module} ${drive}${WORK}/sample-host.txt)
if(EXISTS ${WORK}/sample-host.txt)
  message(FATAL_ERROR "the sample host left its scratch file behind")
endif()
build_and_run(consumer ${CONSUMER} consumer "io::sprintf: 9 \"2 + 3 = 5\"\n" ${drive}${prefix}/${module})

# The installed nxrun: it runs with the installed module, which it finds
# beside its own folder; it holds no path of the build tree; and with the
# installed module moved away it fails, naming the installed place, although
# the build tree's module is still there.
set(nxrun ${prefix}/bin/nxrun${program_suffix})
file(STRINGS ${nxrun} nxrun_strings)
string(FIND "${nxrun_strings}" "${BUILD}" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the installed nxrun holds the build tree's path ${BUILD}")
endif()
execute_process(COMMAND ${emulator} ${nxrun} -e "print 6 * 7" WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" out "${out}")
if(NOT result EQUAL 0 OR NOT out STREQUAL "42\n")
  message(FATAL_ERROR "the installed nxrun (status ${result}) printed:\n${out}${err}")
endif()
file(RENAME ${prefix}/${module} ${prefix}/${module}.away)
execute_process(COMMAND ${emulator} ${nxrun} -e "print 1" WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(RENAME ${prefix}/${module}.away ${prefix}/${module})
if(WINDOWS)
  set(expected "cannot load the module [A-Z]:.*[\\\\/]bin[\\\\/]\\.\\.[\\\\/]lib[\\\\/]nxio[\\\\/]NxIO32W\\.dll")
else()
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" expected "cannot load the module ${prefix}/bin/../${module}")
endif()
if(result EQUAL 0 OR NOT err MATCHES "${expected}")
  message(FATAL_ERROR "without the installed module, the installed nxrun (status ${result}) said:\n${out}${err}")
endif()
