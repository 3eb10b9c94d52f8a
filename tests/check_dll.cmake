# cmake -DOBJDUMP=<objdump> -DDLL=<file> -DEXPORTS=<names> -DIMPORTS=<dlls>
#       [-DFORBIDDEN=<functions>] -P check_dll.cmake
# Fails unless `objdump -p` shows a 32-bit x86 DLL whose exported names are
# exactly EXPORTS, whose imported DLLs are all among IMPORTS (any case) and
# which imports none of the functions FORBIDDEN names (from any DLL).
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed (${result})")
endif()

set(problems "")
if(NOT dump MATCHES "file format pei-i386" OR NOT dump MATCHES "Magic[\t ]+010b")
  string(APPEND problems "not a 32-bit x86 PE file\n")
endif()

# Exports: the lines "[n] name" after "[Ordinal/Name Pointer] Table" (the
# brackets go first: CMake lists do not split inside them).
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([\t ]+\\[ *[0-9]+\\] [^\n]+\n)*" table "${dump}")
string(FIND "${table}" "\n" heading_end)
math(EXPR rows_start "${heading_end} + 1")
string(SUBSTRING "${table}" ${rows_start} -1 table)
string(REGEX REPLACE "[\t ]+\\[ *[0-9]+\\] ([^\n]+)\n" "\\1;" exported "${table}")
list(REMOVE_ITEM exported "")
if(NOT "${exported}" STREQUAL "${EXPORTS}")
  string(APPEND problems "exports are [${exported}], expected [${EXPORTS}]\n")
endif()

# Imports: every "DLL Name:" line.
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
string(TOLOWER "${IMPORTS}" allowed)
set(imported "")
foreach(line IN LISTS lines)
  string(SUBSTRING "${line}" 10 -1 name)
  string(STRIP "${name}" name)
  list(APPEND imported "${name}")
  string(TOLOWER "${name}" lower)
  if(NOT lower IN_LIST allowed)
    string(APPEND problems "imports ${name}, which is not a system DLL of the list [${IMPORTS}]\n")
  endif()
endforeach()
if(imported STREQUAL "")
  string(APPEND problems "no imports found\n")
endif()

# Imported functions: the "vma hint name" rows under each "DLL Name:" line.
string(REGEX MATCHALL "\n\t[0-9a-f]+\t +[0-9]+  [^\n]+" rows "${dump}")
set(functions "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\n\t[0-9a-f]+\t +[0-9]+  " "" name "${row}")
  string(STRIP "${name}" name)
  list(APPEND functions "${name}")
endforeach()
if(DEFINED FORBIDDEN AND functions STREQUAL "")
  string(APPEND problems "no imported functions found\n")
endif()
foreach(name IN LISTS FORBIDDEN)
  if(name IN_LIST functions)
    string(APPEND problems "imports ${name}, which the module must not call\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${DLL}:\n${problems}")
endif()
message(STATUS "${DLL}: exports [${exported}], imports [${imported}]")
