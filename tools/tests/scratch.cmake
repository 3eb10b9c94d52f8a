# cmake -DNXRUN=<runner> -DWORKDIR=<scratch folder> -P scratch.cmake
# scratch(NAME): the file lies in a folder of nxrun's own under TMPDIR, the
# script can write and read it, and nxrun removes file and folder when it
# ends, also when the script left the file open.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR}/temp)
set(ENV{TMPDIR} ${WORKDIR}/temp)
execute_process(COMMAND ${NXRUN} -e "p = scratch(\"notes.txt\")" -e "f = new io::file"
  -e "io::fopen(f, p, \"w+\")" -e "io::fprintf(f, \"%d\", 42)" -e "io::rewind(f)"
  -e "io::fscanf(f, \"%d\", &n)" -e "print text(p), n"
  WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT out MATCHES "^${WORKDIR}/temp/nxrun-[^/]+/notes\\.txt 42\n$")
  message(FATAL_ERROR "nxrun (status ${result}) printed:\n${out}${err}")
endif()
file(GLOB left ${WORKDIR}/temp/* ${WORKDIR}/*.txt)
if(left)
  message(FATAL_ERROR "nxrun left behind: ${left}")
endif()
