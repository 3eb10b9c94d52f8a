# Runs nxrun once and compares its standard output, standard error and exit
# status with stored expectations. Run as cmake -P with:
#   NXRUN        the runner
#   WORKDIR      an empty directory to run in (created afresh)
#   SCRIPT       a script, copied into WORKDIR and run by its bare name, so
#                that messages name it the same way everywhere (optional)
#   ARGS         further arguments, |-separated (optional)
#   DATA         files copied into WORKDIR, |-separated (optional)
#   INPUT        a file fed to standard input (optional)
#   STATUS       the expected exit status
#   OUT_FILE     the expected standard output, or OUT_TEXT inline with "\\n"
#                for a line end (optional: then it must be empty)
#   LOCALE, OUT_FILE_WITHOUT_LOCALE
#                a locale that the script selects, and its expected output on
#                a machine where `locale -a` does not list that locale
#   ERR_FILE     the expected standard error, or ERR_TEXT inline with "\\n"
#                for a line end (optional: then it must be empty)
#   WINDOWS      set for the Windows build: an expectation X.out (X.err) is
#                then read with the lines of X.windows.out (X.windows.err) in
#                place of its own, when that file exists
#   EMULATOR     what runs the runner, |-separated (the Windows build: Wine)
# Line ends are compared as "\n", so that a text-mode "\r\n" does not count.
#
# A file of Windows lines holds comment lines ("#", the reason for the lines
# below them: a difference listed in docs/reference.md) and lines "N text":
# the expectation's line N is "text" on Windows. A line that is the same in
# both, or past the end of the expectation, fails the test.
cmake_minimum_required(VERSION 3.20)  # list commands keep empty items (empty lines)
file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}")
set(command)
if(DEFINED EMULATOR)
  string(REPLACE "|" ";" command "${EMULATOR}")
endif()
list(APPEND command "${NXRUN}")
if(DEFINED ARGS)
  string(REPLACE "|" ";" args "${ARGS}")
  list(APPEND command ${args})
endif()
if(DEFINED SCRIPT)
  get_filename_component(name "${SCRIPT}" NAME)
  file(COPY "${SCRIPT}" DESTINATION "${WORKDIR}")
  list(APPEND command "${name}")
endif()
if(DEFINED DATA)
  string(REPLACE "|" ";" data "${DATA}")
  file(COPY ${data} DESTINATION "${WORKDIR}")
endif()
set(input_option)
if(DEFINED INPUT)
  set(input_option INPUT_FILE "${INPUT}")
endif()
execute_process(COMMAND ${command} ${input_option} WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)

# Text as a CMake list of its lines, and back: the characters that a list
# gives a meaning are spelled out.
function(split_lines text out)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
function(join_lines lines out)
  string(REPLACE ";" "\n" text "${lines}")
  string(REPLACE "<close>" "]" text "${text}")
  string(REPLACE "<open>" "[" text "${text}")
  string(REPLACE "<semicolon>" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Replaces lines of `expected` with those of the file of Windows lines.
function(apply_windows_lines expected_var lines_file)
  file(READ "${lines_file}" replacements)
  string(REPLACE "\r\n" "\n" replacements "${replacements}")
  split_lines("${${expected_var}}" lines)
  split_lines("${replacements}" replacements)
  list(LENGTH lines count)
  math(EXPR last "${count} - 2")  # the text ends with a line end: the last item is empty
  foreach(replacement IN LISTS replacements)
    if(replacement STREQUAL "" OR replacement MATCHES "^#")
      continue()
    endif()
    if(NOT replacement MATCHES "^([0-9]+)( (.*))?$")
      message(FATAL_ERROR "${lines_file}: not a line \"N text\": ${replacement}")
    endif()
    set(text "${CMAKE_MATCH_3}")
    math(EXPR at "${CMAKE_MATCH_1} - 1")
    if(at LESS 0 OR at GREATER last)
      message(FATAL_ERROR "${lines_file}: the expectation has no line ${CMAKE_MATCH_1}")
    endif()
    list(GET lines ${at} old)
    if(old STREQUAL text)
      message(FATAL_ERROR "${lines_file}: line ${CMAKE_MATCH_1} is the same on Linux; remove it")
    endif()
    list(REMOVE_AT lines ${at})
    list(INSERT lines ${at} "${text}")
  endforeach()
  join_lines("${lines}" expected)
  set(${expected_var} "${expected}" PARENT_SCOPE)
endfunction()

function(expect what actual expected_file expected_text)
  set(expected "")
  set(source "${expected_file}")
  if(expected_file)
    file(READ "${expected_file}" expected)
    string(REPLACE "\r\n" "\n" expected "${expected}")
    get_filename_component(directory "${expected_file}" DIRECTORY)
    get_filename_component(stem "${expected_file}" NAME_WLE)
    get_filename_component(extension "${expected_file}" LAST_EXT)
    set(windows_lines "${directory}/${stem}.windows${extension}")
    if(WINDOWS AND EXISTS "${windows_lines}")
      apply_windows_lines(expected "${windows_lines}")
      set(source "${expected_file} with ${windows_lines}")
    endif()
  elseif(expected_text)
    string(REPLACE "\\n" "\n" expected "${expected_text}\n")
  endif()
  string(REPLACE "\r\n" "\n" actual "${actual}")
  if(NOT actual STREQUAL expected)
    file(WRITE "${WORKDIR}/actual.${what}" "${actual}")
    message(FATAL_ERROR "${what} differs from ${source}\n--- expected ---\n${expected}--- actual (${WORKDIR}/actual.${what}) ---\n${actual}")
  endif()
endfunction()

if(DEFINED LOCALE)
  execute_process(COMMAND locale -a OUTPUT_VARIABLE locales ERROR_QUIET RESULT_VARIABLE listed)
  string(TOLOWER "${locales}" locales)
  string(TOLOWER "${LOCALE}" wanted)
  string(REPLACE "utf-8" "utf8" wanted "${wanted}")
  string(FIND "${locales}" "${wanted}" at)
  if(NOT listed STREQUAL "0" OR at EQUAL -1)
    message(STATUS "${LOCALE} is not installed: expecting ${OUT_FILE_WITHOUT_LOCALE}")
    set(OUT_FILE "${OUT_FILE_WITHOUT_LOCALE}")
  endif()
endif()
expect(out "${out}" "${OUT_FILE}" "${OUT_TEXT}")
expect(err "${err}" "${ERR_FILE}" "${ERR_TEXT}")
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\nstandard error:\n${err}")
endif()
