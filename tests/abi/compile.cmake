# cmake -DCOMPILER=<program> "-DFLAGS=<flag>|..." -DSOURCE=<file> -DEXPECT=accept|refuse -P compile.cmake
# Compiles SOURCE. accept: it must compile with no diagnostic at all.
# refuse: it must fail with the header's one sentence about 32-bit x86 as the
# only diagnostic, so that nothing else hides it.
string(REPLACE "|" ";" flags "${FLAGS}")
execute_process(COMMAND ${COMPILER} ${flags} -c ${SOURCE} -o ${OBJECT}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(diagnostics "${out}${err}")
if(EXPECT STREQUAL "accept")
  if(NOT result EQUAL 0 OR NOT diagnostics STREQUAL "")
    message(FATAL_ERROR "${COMPILER} ${FLAGS} did not compile ${SOURCE} cleanly (${result}):\n${diagnostics}")
  endif()
else()
  string(REGEX MATCHALL "(error|warning):" kinds "${diagnostics}")
  list(LENGTH kinds count)
  if(result EQUAL 0 OR NOT count EQUAL 1 OR
     NOT diagnostics MATCHES "error: (#error )?\"nxio/abi.h: NxIO32W is a 32-bit x86 module; build the host for 32-bit x86")
    message(FATAL_ERROR "${COMPILER} ${FLAGS} should stop at the header's one error (${result}):\n${diagnostics}")
  endif()
endif()
