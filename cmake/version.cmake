# The version that the programs and the packages carry (included by the top
# CMakeLists.txt right after project()): NXIO_VERSION is the project's
# version for a release, that is a source tree that is no git checkout (an
# unpacked source archive) or a checkout of the tag v<version>. Any other
# checkout says which commit it was built from: <version>+g<commit>, for
# example 1.1.0+g1a2b3c4d5e. The build is configured again when the checkout
# moves to another commit, so the text follows it.
set(NXIO_VERSION ${PROJECT_VERSION})
if(EXISTS ${PROJECT_SOURCE_DIR}/.git)
  find_package(Git QUIET)
  set(nxio_commit "")
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=10 HEAD
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE nxio_git_result
      OUTPUT_VARIABLE nxio_commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT nxio_git_result EQUAL 0)
      set(nxio_commit "")
    endif()
  endif()
  if(nxio_commit STREQUAL "")
    # A checkout whose commit cannot be read is no release either.
    set(NXIO_VERSION ${PROJECT_VERSION}+unknown)
  else()
    execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --exact-match --match v${PROJECT_VERSION} HEAD
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE nxio_git_result OUTPUT_QUIET ERROR_QUIET)
    if(NOT nxio_git_result EQUAL 0)
      set(NXIO_VERSION ${PROJECT_VERSION}+g${nxio_commit})
    endif()
    # HEAD, the branch it names and the packed references: a commit, a
    # checkout or a new tag touches one of them.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --symbolic-full-name HEAD
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE nxio_branch
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(nxio_watched HEAD packed-refs refs/tags)
    if(nxio_branch MATCHES "^refs/")
      list(APPEND nxio_watched ${nxio_branch})
    endif()
    foreach(name ${nxio_watched})
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --git-path ${name}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE nxio_path
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      get_filename_component(nxio_path "${nxio_path}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
      if(EXISTS "${nxio_path}" AND NOT CMAKE_SCRIPT_MODE_FILE)  # (a test runs this file as a script)
        set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${nxio_path}")
      endif()
    endforeach()
  endif()
endif()
# For scripts/release, which names and checks the packages by it.
file(WRITE ${PROJECT_BINARY_DIR}/version.txt "${NXIO_VERSION}\n")
