# cmake -DVERSION_FILE=<cmake/version.cmake> -DWORK=<scratch folder> -P version_check.cmake
# The version a build carries (cmake/version.cmake), in a scratch project of
# version 9.8.7: a tree that is no checkout is the release; a checkout says
# its commit; a checkout of the tag v9.8.7 is the release again, until the
# next commit.
find_package(Git REQUIRED)
set(PROJECT_VERSION 9.8.7)
set(PROJECT_SOURCE_DIR ${WORK}/source)
set(PROJECT_BINARY_DIR ${WORK}/build)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})

function(git)
  execute_process(COMMAND ${GIT_EXECUTABLE} -c user.name=test -c user.email=test@nxio.example ${ARGN}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "git ${ARGN}: ${err}")
  endif()
endfunction()
function(expect what wanted)
  include(${VERSION_FILE})
  file(READ ${PROJECT_BINARY_DIR}/version.txt written)
  if(NOT NXIO_VERSION MATCHES "^${wanted}$" OR NOT written STREQUAL "${NXIO_VERSION}\n")
    message(FATAL_ERROR "${what}: the version is '${NXIO_VERSION}' (version.txt '${written}'), expected ${wanted}")
  endif()
endfunction()
function(head out)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=10 HEAD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out} ${commit} PARENT_SCOPE)
endfunction()

expect("a tree that is no checkout" "9\\.8\\.7")
git(init -q)
file(WRITE ${PROJECT_SOURCE_DIR}/a.txt "one\n")
git(add a.txt)
git(commit -q -m one)
head(first)
expect("a checkout" "9\\.8\\.7\\+g${first}")
git(tag v9.8.6)
expect("a checkout of another version's tag" "9\\.8\\.7\\+g${first}")
git(tag v9.8.7)
expect("the checkout of the tag" "9\\.8\\.7")
file(APPEND ${PROJECT_SOURCE_DIR}/a.txt "two\n")
git(commit -q -am two)
head(second)
expect("a commit after the tag" "9\\.8\\.7\\+g${second}")
