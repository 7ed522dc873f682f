# korva-dump with its script or its data given through a pipe prints what it prints for the
# files themselves; a device is still refused, at once.
execute_process(COMMAND ${TOOL} ${SCRIPT} ${DATA} RESULT_VARIABLE status OUTPUT_VARIABLE expected ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT expected MATCHES "^result 0\n")
  message(FATAL_ERROR "from the files: status ${status}\n${expected}${errors}")
endif()
execute_process(COMMAND cat ${DATA} COMMAND ${TOOL} ${SCRIPT} /dev/stdin
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
  message(FATAL_ERROR "data through a pipe: status ${status}\n${output}${errors}")
endif()
# A TMPDIR that names no folder: the copy goes to /tmp, as when TMPDIR is not set.
execute_process(COMMAND cat ${DATA} COMMAND ${CMAKE_COMMAND} -E env TMPDIR=/nonexistent/korva-dump-tmp ${TOOL} ${SCRIPT} /dev/stdin
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
  message(FATAL_ERROR "data through a pipe, TMPDIR missing: status ${status}\n${output}${errors}")
endif()
# An empty pipe is an empty data file, named as such.
execute_process(COMMAND printf "" COMMAND ${TOOL} ${SCRIPT} /dev/stdin
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output MATCHES "^result 1003\n.*\nmessage The data file \"/dev/stdin\" is empty\\.\n$")
  message(FATAL_ERROR "an empty pipe: status ${status}\n${output}${errors}")
endif()
execute_process(COMMAND cat ${SCRIPT} COMMAND ${TOOL} /dev/stdin ${DATA}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
  message(FATAL_ERROR "script through a pipe: status ${status}\n${output}${errors}")
endif()
execute_process(COMMAND ${TOOL} ${SCRIPT} /dev/zero TIMEOUT 60
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output MATCHES "^result 1003\n")
  message(FATAL_ERROR "data from a device: status ${status}\n${output}${errors}")
endif()
execute_process(COMMAND ${TOOL} /dev/zero ${DATA} TIMEOUT 60
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 2 OR NOT errors STREQUAL "korva-dump: cannot read /dev/zero: it is a device, not a file\n")
  message(FATAL_ERROR "script from a device: status ${status}\n${output}${errors}")
endif()
# A script is small: one over 1 MB is refused, however it comes, rather than read without end.
execute_process(COMMAND yes 1 COMMAND head -c 1048577 COMMAND ${TOOL} /dev/stdin ${DATA} TIMEOUT 60
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 2 OR NOT output STREQUAL ""
   OR NOT errors STREQUAL "korva-dump: /dev/stdin is no format script: it is larger than 1048576 bytes\n")
  message(FATAL_ERROR "a script over 1 MB: status ${status}\n${output}${errors}")
endif()
execute_process(COMMAND yes 1 COMMAND head -c 1048576 COMMAND ${TOOL} /dev/stdin ${DATA} TIMEOUT 60
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output MATCHES "^result 1\n")
  message(FATAL_ERROR "a script of 1 MB: status ${status}\n${output}${errors}")
endif()
# "-" is standard input, for the data and for the script, a pipe or a file; both on one pipe is
# a wrong command line, since a pipe can be read once.
execute_process(COMMAND cat ${DATA} COMMAND ${TOOL} ${SCRIPT} -
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
  message(FATAL_ERROR "data on standard input through a pipe: status ${status}\n${output}${errors}")
endif()
execute_process(COMMAND ${TOOL} - ${DATA} INPUT_FILE ${SCRIPT}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
  message(FATAL_ERROR "the script on standard input from its file: status ${status}\n${output}${errors}")
endif()
execute_process(COMMAND cat ${SCRIPT} COMMAND ${TOOL} - -
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 2 OR NOT errors MATCHES "^korva-dump: SCRIPT and DATA both read standard input, which can be read once\nusage: ")
  message(FATAL_ERROR "script and data on one pipe: status ${status}\n${output}${errors}")
endif()
