# Each tool with its standard output on a full disk (/dev/full) or closed by the caller: what it
# prints there is part of its result, so the run is not a success, and standard error says why,
# with the reason the write met. A closed standard output is never lent to a file the tool
# opens.
include(${CMAKE_CURRENT_LIST_DIR}/OutputCaseChecks.cmake)
# tool | status | full or closed | the command
foreach(entry
    "korva-dump|2|full|${DUMP};${SCRIPT};${DATA}"
    "korva-mesh|2|full|${MESH};${DRAWING}"
    "korva-render|1|full|${RENDER};${DOCUMENT};${OUT}/pages"
    "korva-dump|2|closed|${DUMP};${SCRIPT};${DATA}"
    "korva-mesh|2|closed|${MESH};${DRAWING}"
    "korva-render|1|closed|${RENDER};${DOCUMENT};${OUT}/pages")
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 tool)
  list(GET fields 1 expected_status)
  list(GET fields 2 how)
  list(SUBLIST fields 3 -1 command)
  if(how STREQUAL "full")
    execute_process(COMMAND ${command} OUTPUT_FILE /dev/full RESULT_VARIABLE status ERROR_VARIABLE errors)
    set(why "No space left on device")
  else()
    execute_process(COMMAND sh -c "exec >&-; exec \"$@\"" sh ${command} RESULT_VARIABLE status ERROR_VARIABLE errors)
    set(why "it is closed")
  endif()
  expect_refused("${tool} ${how}" "${status}" "${expected_status}" "${errors}"
    "${tool}: cannot write standard output: ${why}\n$" "" "")
  if(EXISTS ${OUT}/pages/pages.ps)
    file(STRINGS ${OUT}/pages/pages.ps lent REGEX "^page [0-9]+ frame")
    if(lent)
      message(FATAL_ERROR "${tool} ${how}: pages.ps holds the tool's lines: ${lent}")
    endif()
  endif()
  file(REMOVE_RECURSE ${OUT})
endforeach()
