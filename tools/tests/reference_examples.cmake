# Included by tools/CMakeLists.txt: the runnable examples of
# docs/reference.md become tests, so that they cannot go stale. An example is
# a fenced block "```nx io::NAME" (the function it shows) followed by a block
# "```output" with what it prints. Each runs in a directory of its own. When
# a function of the table "The functions at a glance" has no example, a test
# nxrun.reference.every_function is made that fails and names it.
set(reference ${PROJECT_SOURCE_DIR}/docs/reference.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${reference})
file(READ ${reference} text)
# One list item per line: the characters that a list gives a meaning are
# spelled out, and put back when a block is written.
string(REPLACE ";" "<semicolon>" text "${text}")
string(REPLACE "[" "<open>" text "${text}")
string(REPLACE "]" "<close>" text "${text}")
string(REPLACE "\\" "<backslash>" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

function(reference_block_text block out)
  string(REPLACE ";" "\n" block "${block}")
  string(REPLACE "<backslash>" "\\" block "${block}")
  string(REPLACE "<close>" "]" block "${block}")
  string(REPLACE "<open>" "[" block "${block}")
  string(REPLACE "<semicolon>" ";" block "${block}")
  set(${out} "${block}\n" PARENT_SCOPE)
endfunction()

set(state text)  # text, script, between (after a script's fence), output
set(glance FALSE)  # in the section "The functions at a glance"
set(functions)   # of the table at a glance
set(shown)       # functions with an example
set(examples_dir ${CMAKE_CURRENT_BINARY_DIR}/reference)
file(REMOVE_RECURSE ${examples_dir})
foreach(line IN LISTS lines)
  if(state STREQUAL "text")
    if(line MATCHES "^```nx (io::[a-z]+)$")
      set(name ${CMAKE_MATCH_1})
      set(block)
      set(state script)
    elseif(line MATCHES "^## ")
      string(COMPARE EQUAL "${line}" "## The functions at a glance" glance)
    elseif(glance AND line MATCHES "^\\| `(io::[a-z]+)` \\|")
      list(APPEND functions ${CMAKE_MATCH_1})
    endif()
  elseif(state STREQUAL "script" OR state STREQUAL "output")
    if(line STREQUAL "```")
      if(state STREQUAL "script")
        reference_block_text("${block}" script)
        set(state between)
      else()
        reference_block_text("${block}" output)
        string(REPLACE "::" "_" stem "${name}")
        set(number 1)
        while(EXISTS ${examples_dir}/${stem}_${number}.nx)
          math(EXPR number "${number} + 1")
        endwhile()
        file(WRITE ${examples_dir}/${stem}_${number}.nx "${script}")
        file(WRITE ${examples_dir}/${stem}_${number}.out "${output}")
        nxrun_test(reference.${name}.${number} 0 SCRIPT ${examples_dir}/${stem}_${number}.nx
          OUT ${examples_dir}/${stem}_${number}.out)
        list(APPEND shown ${name})
        set(state text)
      endif()
    else()
      list(APPEND block "${line}")
    endif()
  elseif(state STREQUAL "between")
    if(line STREQUAL "```output")
      set(block)
      set(state output)
    elseif(NOT line STREQUAL "")
      message(FATAL_ERROR "${reference}: the example of ${name} has no \"```output\" block right after it")
    endif()
  endif()
endforeach()

set(missing)
foreach(function IN LISTS functions)
  if(NOT function IN_LIST shown)
    list(APPEND missing ${function})
  endif()
endforeach()
if(NOT functions)
  set(missing "the table \"The functions at a glance\" (no rows found)")
endif()
if(missing)
  string(REPLACE ";" " " missing "${missing}")
  add_test(NAME nxrun.reference.every_function COMMAND ${CMAKE_COMMAND}
    -E echo "docs/reference.md has no runnable example of ${missing}")
  set_tests_properties(nxrun.reference.every_function PROPERTIES WILL_FAIL TRUE)  # fails, saying what is missing
endif()
