# Runs nxrun once and compares its standard output, standard error and exit
# status with stored expectations. Run as cmake -P with:
#   NXRUN        the runner
#   WORKDIR      an empty directory to run in (created afresh)
#   SCRIPT       a script, copied into WORKDIR and run by its bare name, so
#                that messages name it the same way everywhere (optional)
#   ARGS         further arguments, |-separated (optional)
#   INPUT        a file fed to standard input (optional)
#   STATUS       the expected exit status
#   OUT_FILE     the expected standard output (optional: then it must be empty)
#   LOCALE, OUT_FILE_WITHOUT_LOCALE
#                a locale that the script selects, and its expected output on
#                a machine where `locale -a` does not list that locale
#   ERR_FILE     the expected standard error, or ERR_TEXT inline with "\\n"
#                for a line end (optional: then it must be empty)
# Line ends are compared as "\n", so that a text-mode "\r\n" does not count.
file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}")
set(command "${NXRUN}")
if(DEFINED ARGS)
  string(REPLACE "|" ";" args "${ARGS}")
  list(APPEND command ${args})
endif()
if(DEFINED SCRIPT)
  get_filename_component(name "${SCRIPT}" NAME)
  file(COPY "${SCRIPT}" DESTINATION "${WORKDIR}")
  list(APPEND command "${name}")
endif()
set(input_option)
if(DEFINED INPUT)
  set(input_option INPUT_FILE "${INPUT}")
endif()
execute_process(COMMAND ${command} ${input_option} WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)

function(expect what actual expected_file expected_text)
  set(expected "")
  if(expected_file)
    file(READ "${expected_file}" expected)
  elseif(expected_text)
    string(REPLACE "\\n" "\n" expected "${expected_text}\n")
  endif()
  string(REPLACE "\r\n" "\n" actual "${actual}")
  string(REPLACE "\r\n" "\n" expected "${expected}")
  if(NOT actual STREQUAL expected)
    file(WRITE "${WORKDIR}/actual.${what}" "${actual}")
    message(FATAL_ERROR "${what} differs from ${expected_file}\n--- expected ---\n${expected}--- actual (${WORKDIR}/actual.${what}) ---\n${actual}")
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
expect(out "${out}" "${OUT_FILE}" "")
expect(err "${err}" "${ERR_FILE}" "${ERR_TEXT}")
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\nstandard error:\n${err}")
endif()
