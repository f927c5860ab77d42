# Fails when PROGRAM needs, directly or through another library, a library
# whose name matches FORBIDDEN (a regular expression): `ldd` lists what the
# dynamic loader maps before main.
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed: ${code}")
endif()
string(REGEX MATCHALL "[^\n]*(${FORBIDDEN})[^\n]*" found "${libraries}")
if(found)
  message(FATAL_ERROR "${PROGRAM} loads ${found}")
endif()
message(STATUS "${PROGRAM}: none of ${FORBIDDEN}")
