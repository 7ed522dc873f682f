# Each tool with its standard output on a full disk (/dev/full): what it prints there is part of
# its result, so the run is not a success, and standard error says why.
foreach(entry
    "korva-dump|2|${DUMP};${SCRIPT};${DATA}"
    "korva-mesh|2|${MESH};${DRAWING}"
    "korva-render|1|${RENDER};${DOCUMENT};${OUT}/pages")
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 tool)
  list(GET fields 1 expected_status)
  list(SUBLIST fields 2 -1 command)
  execute_process(COMMAND ${command} OUTPUT_FILE /dev/full RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status STREQUAL expected_status)
    message(FATAL_ERROR "${tool}: status ${status} with its output lost, expected ${expected_status}\n${errors}")
  endif()
  if(NOT errors MATCHES "${tool}: cannot write standard output")
    message(FATAL_ERROR "${tool}: no word on the lost output:\n${errors}")
  endif()
endforeach()
file(REMOVE_RECURSE ${OUT})
