# Each tool with its standard output on a full disk (/dev/full): what it prints there is part of
# its result, so the run is not a success, and standard error says why.
include(${CMAKE_CURRENT_LIST_DIR}/OutputCaseChecks.cmake)
foreach(entry
    "korva-dump|2|${DUMP};${SCRIPT};${DATA}"
    "korva-mesh|2|${MESH};${DRAWING}"
    "korva-render|1|${RENDER};${DOCUMENT};${OUT}/pages")
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 tool)
  list(GET fields 1 expected_status)
  list(SUBLIST fields 2 -1 command)
  execute_process(COMMAND ${command} OUTPUT_FILE /dev/full RESULT_VARIABLE status ERROR_VARIABLE errors)
  expect_refused("${tool}" "${status}" "${expected_status}" "${errors}" "${tool}: cannot write standard output" "" "")
endforeach()
file(REMOVE_RECURSE ${OUT})
