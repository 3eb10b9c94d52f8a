# Included by tools/CMakeLists.txt: the CSV example at the top of
# docs/runner.md and the one of the manual page (docs/nxrun.1) become tests,
# each run on a good file and on one with bad rows (a header, a letter for a
# number, a missing field, an empty line, junk after a row, no line end at
# the end): an example that is not robust to a bad row loops for ever, and
# the time limit fails it.
set(doc_examples_dir ${CMAKE_CURRENT_BINARY_DIR}/doc_examples)
file(MAKE_DIRECTORY ${doc_examples_dir})

# The first run of lines that match KEEP (a regular expression) after the
# line of FILE that starts with AFTER, each without its first STRIP
# characters (the indentation of a Markdown code block).
function(doc_example file after keep strip out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} lines)
  set(state before)
  set(script)
  foreach(line IN LISTS lines)
    if(state STREQUAL "before")
      string(FIND "${line}" "${after}" at)
      if(at EQUAL 0)
        set(state gap)
      endif()
    elseif(line MATCHES "${keep}")
      string(SUBSTRING "${line}" ${strip} -1 line)
      string(APPEND script "${line}\n")
      set(state inside)
    elseif(state STREQUAL "inside")
      break()
    endif()
  endforeach()
  if(script STREQUAL "")
    message(FATAL_ERROR "${file}: no example after \"${after}\"")
  endif()
  set(${out} "${script}" PARENT_SCOPE)
endfunction()

doc_example(${PROJECT_SOURCE_DIR}/docs/runner.md "A script that adds up a column" "^    " 4 runner_csv)
# The manual page's block runs from .RS to .RE; "\e" is a backslash there.
doc_example(${PROJECT_SOURCE_DIR}/docs/nxrun.1 "Add up a column of a CSV file" "^[^.]" 0 manual_csv)
string(REPLACE "\\e" "\\" manual_csv "${manual_csv}")
string(REPLACE "\\-" "-" manual_csv "${manual_csv}")
file(WRITE ${doc_examples_dir}/runner_csv.nx "${runner_csv}")
file(WRITE ${doc_examples_dir}/manual_csv.nx "${manual_csv}")

foreach(example runner_csv manual_csv)
  foreach(input good bad_rows)
    nxrun_test(doc.${example}.${input} 0 SCRIPT ${doc_examples_dir}/${example}.nx
      DATA ${NXRUN_TESTS}/csv_${input}/scores.csv OUT_TEXT "total: 60")
    set_tests_properties(nxrun.doc.${example}.${input} PROPERTIES TIMEOUT 30)
  endforeach()
endforeach()
