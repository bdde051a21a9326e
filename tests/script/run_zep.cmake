# Runs one Zephel test script and compares its output with the expected
# text: standard output, then, when the script fails, "-- stderr --" and
# standard error, then "-- status N --" for a non-zero exit status.  The
# working directory is emptied first, so files a script makes never outlive
# its run.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
execute_process(
    COMMAND ${ZEPHEL} ${SCRIPT}
    WORKING_DIRECTORY ${WORKDIR}
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    RESULT_VARIABLE status)
set(actual "${out}")
if(NOT err STREQUAL "")
    string(APPEND actual "-- stderr --\n${err}")
endif()
if(NOT status EQUAL 0)
    string(APPEND actual "-- status ${status} --\n")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
    file(WRITE ${WORKDIR}/actual.out "${actual}")
    message(FATAL_ERROR "output differs from ${EXPECTED}:\n${actual}")
endif()
