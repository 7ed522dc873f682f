# korva-render refuses option values outside what the options take as a wrong command line:
# status 2, the option and the value refused with what it takes and the usage on stderr, and no
# page written. The edges of the ranges are taken.
function(check name expected_status status errors)
  if(NOT status STREQUAL expected_status)
    message(FATAL_ERROR "${name}: exit status ${status}, expected ${expected_status}\n${errors}")
  endif()
  if(expected_status STREQUAL "2")
    if(NOT errors MATCHES "usage: korva-render"
       OR NOT errors MATCHES "korva-render: --[a-z]+ (does not take (\"[^\n]*\"|an empty name): it takes [^\n]+|\"[^\n]*\" and --print \"[^\n]*\" name one file)\nusage: korva-render")
      message(FATAL_ERROR "${name}: no usage or no word on the value on stderr:\n${errors}")
    endif()
    file(GLOB written ${OUT}/*)
    if(written)
      message(FATAL_ERROR "${name}: wrote ${written}")
    endif()
  endif()
  file(REMOVE_RECURSE ${OUT})
endfunction()

file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${TOOL} --export jpeg --quality 101 ${DOCUMENT} ${OUT} RESULT_VARIABLE status ERROR_VARIABLE errors)
check("--quality 101" 2 "${status}" "${errors}")
execute_process(COMMAND ${TOOL} --export jpeg --quality -1 ${DOCUMENT} ${OUT} RESULT_VARIABLE status ERROR_VARIABLE errors)
check("--quality -1" 2 "${status}" "${errors}")
execute_process(COMMAND ${TOOL} --save "" ${DOCUMENT} ${OUT} RESULT_VARIABLE status ERROR_VARIABLE errors)
check("--save \"\"" 2 "${status}" "${errors}")
execute_process(COMMAND ${TOOL} --print "" ${DOCUMENT} ${OUT} RESULT_VARIABLE status ERROR_VARIABLE errors)
check("--print \"\"" 2 "${status}" "${errors}")
# --save and --print on one file, under any of its names: the second would take the first one's
# place.
get_filename_component(scratch ${OUT} DIRECTORY)
file(REMOVE ${scratch}/render-usage-same)
file(WRITE ${scratch}/render-usage-existing "the earlier file's bytes\n")
file(CREATE_LINK ${scratch}/render-usage-existing ${scratch}/render-usage-hard)
foreach(pair
    "${scratch}/render-usage-same|${scratch}/render-usage-same"
    "${scratch}/render-usage-same|${scratch}/./render-usage-same"
    "${scratch}/render-usage-existing|${scratch}/render-usage-hard")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 saved)
  list(GET pair 1 printed)
  execute_process(COMMAND ${TOOL} --save ${saved} --print ${printed} ${DOCUMENT} ${OUT}
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  check("--save ${saved} --print ${printed}" 2 "${status}" "${errors}")
  file(READ ${scratch}/render-usage-existing kept)
  if(EXISTS ${scratch}/render-usage-same OR NOT kept STREQUAL "the earlier file's bytes\n")
    message(FATAL_ERROR "--save ${saved} --print ${printed}: a file was written")
  endif()
endforeach()
file(REMOVE ${scratch}/render-usage-existing ${scratch}/render-usage-hard ${scratch}/render-usage-same)
foreach(quality 0 100)
  execute_process(COMMAND ${TOOL} --export jpeg --quality ${quality} ${DOCUMENT} ${OUT}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  check("--quality ${quality}" 0 "${status}" "${errors}")
endforeach()

# An export with --save or --export text writes those files as well: they were left out with
# status 0.
execute_process(COMMAND ${TOOL} --export jpeg --save ${OUT}-saved.Korva --export text ${DOCUMENT} ${OUT}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
check("--export jpeg --save --export text" 0 "${status}" "${errors}")
get_filename_component(base ${DOCUMENT} NAME_WE)
if(NOT EXISTS ${OUT}-saved.Korva)
  message(FATAL_ERROR "--export jpeg --save: ${OUT}-saved.Korva was not written")
endif()
if(NOT output MATCHES "text frame 1 ${base}_Frame-1\\.TXT")
  message(FATAL_ERROR "--export jpeg --export text: no text file written:\n${output}")
endif()
file(REMOVE ${OUT}-saved.Korva)
