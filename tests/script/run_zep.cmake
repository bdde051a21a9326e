# Runs one Zephel test script and compares its output with the expected
# text: standard output, then, when the script fails, "-- stderr --" and
# standard error, then "-- status N --" for a non-zero exit status.  The
# working directory is emptied first, so files a script makes never outlive
# its run.
#
# On a mismatch the output goes to actual.out in the working directory and
# a unified diff (expected, then actual) is printed.  After an intended
# change, regenerate the expected files by running the tests with
# QEL_REGENERATE set, and review the diff before committing:
#   QEL_REGENERATE=1 ctest --test-dir build/test -R '^zep\.'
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
if(DEFINED ENV{QEL_REGENERATE} AND NOT "$ENV{QEL_REGENERATE}" STREQUAL "")
    file(WRITE ${EXPECTED} "${actual}")
    message(STATUS "regenerated ${EXPECTED}")
    return()
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
    set(actual_file ${WORKDIR}/actual.out)
    file(WRITE ${actual_file} "${actual}")
    find_program(DIFF diff)
    if(DIFF)
        # Printed as it is: message() would rewrap the lines.
        execute_process(COMMAND ${DIFF} -u ${EXPECTED} ${actual_file})
    else()
        execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${actual_file})
    endif()
    message(FATAL_ERROR "output differs from ${EXPECTED} "
                        "(whole output in ${actual_file})")
endif()
