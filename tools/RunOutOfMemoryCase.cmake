# Runs a tool that runs out of memory and checks that it says what it was doing and exits with
# status 1 rather than aborting.
#   TOOL, ARGS (separated by "|"; <OUT> stands for OUT), OUT (a scratch folder)
#   EXPECTED: a regular expression for the phase, as in "draw page [0-9]+"
#   WRITTEN: a regular expression for the line that names the outputs written before, if any
#   FAULT: the phase whose start throws std::bad_alloc (KORVA_TOOL_MEMORY_FAULT), or
#   HEADROOM with PRLIMIT and PROBE: the tool runs for real under an address-space limit of
#     HEADROOM megabytes above the least that lets it run to the end with the arguments PROBE
#     (separated by "|"), which differs between machines
#   CURVES: "TIMES POINTS FRAMES": OUT/curves.txt holds one variable over TIMES t x POINTS x, and
#     OUT/curves.Korva has FRAMES normal frames, each with one curve per time point; OUT/curves.fmt
#     is the format script
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

if(DEFINED CURVES)
  separate_arguments(shape UNIX_COMMAND "${CURVES}")
  list(GET shape 0 times)
  list(GET shape 1 points)
  list(GET shape 2 frames)
  execute_process(COMMAND awk -v times=${times} -v points=${points} "BEGIN {
      print points
      for (j = 0; j < points; ++j) printf \"%.9g%s\", 10 * j / (points - 1), (j % 10 == 9 || j == points - 1) ? \"\\n\" : \" \"
      for (k = 0; k < times; ++k) {
        print k * 0.25
        for (j = 0; j < points; ++j) printf \"%.6f%s\", sin(1.7 * j + k), (j % 10 == 9 || j == points - 1) ? \"\\n\" : \" \"
      }
    }"
    OUTPUT_FILE ${OUT}/curves.txt RESULT_VARIABLE generated)
  if(NOT generated EQUAL 0)
    message(FATAL_ERROR "cannot write ${OUT}/curves.txt")
  endif()
  set(document "$KORVA,01000500\n$DATAFILE,./curves.txt\n$DATAFILEENCODING,0\n$IMPORTFORMAT\n$1D\nn1\n")
  string(APPEND document "repeat(grid1(x)){x}:count(n1)\nrepeat(grid(t)){\n  t\n  repeat(grid1){v1}\n  }:end=eof\n$END\n")
  string(APPEND document "$SCALARNAME\nAmplitude\n$END\n$SCALARINFO,0\n$FRAMESETTING,${frames}\n")
  set(frame "1,\"Position x\",0,1,3,0,0.2,0.1,5,0,1,0,0,-1E35,1E35,1\n")
  string(APPEND frame "0,0,1,0,-1,1,0,0.5,1,Amplitude,0,1,3,0,0.2,0.1,5,0,1,0,${times}\n")
  math(EXPR last "${times} - 1")
  foreach(k RANGE ${last})
    math(EXPR color "${k} % 10")
    math(EXPR quarters "${k} * 25")
    math(EXPR whole "${quarters} / 100")
    math(EXPR part "${quarters} % 100")
    string(APPEND frame "${color},-999,-999,1,0,0.5,0,-1,-1,-1,${whole}.${part},-1,-1,[undef]\n")
  endforeach()
  foreach(f RANGE 1 ${frames})
    string(APPEND document "0,\"Frame ${f}\",1\n${frame}")
  endforeach()
  file(WRITE ${OUT}/curves.Korva "${document}")
  file(WRITE ${OUT}/curves.fmt "$1D\nn1\nrepeat(grid1(x)){x}:count(n1)\nrepeat(grid(t)){\n  t\n  repeat(grid1){v1}\n  }:end=eof\n")
endif()

function(tool_arguments text out)
  string(REPLACE "<OUT>" "${OUT}" text "${text}")
  string(REPLACE "|" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

tool_arguments("${ARGS}" args)
if(DEFINED FAULT)
  set(run ${CMAKE_COMMAND} -E env "KORVA_TOOL_MEMORY_FAULT=${FAULT}" ${TOOL} ${args})
else()
  # The least limit in megabytes that runs the probe, to 4 MB: a halving search between a limit
  # under which no program starts and one that leaves it all the room it needs.
  tool_arguments("${PROBE}" probe)
  set(low 8)
  set(high 4096)
  while(high GREATER low)
    math(EXPR span "${high} - ${low}")
    if(span LESS_EQUAL 4)
      break()
    endif()
    math(EXPR middle "(${low} + ${high}) / 2")
    math(EXPR bytes "${middle} * 1048576")
    execute_process(COMMAND ${PRLIMIT} --as=${bytes} ${TOOL} ${probe} WORKING_DIRECTORY ${OUT}
      RESULT_VARIABLE probed OUTPUT_QUIET ERROR_QUIET)
    if(probed STREQUAL "0")
      set(high ${middle})
    else()
      set(low ${middle})
    endif()
  endwhile()
  math(EXPR limit "(${high} + ${HEADROOM}) * 1048576")
  set(run ${PRLIMIT} --as=${limit} ${TOOL} ${args})
endif()
execute_process(COMMAND ${run} WORKING_DIRECTORY ${OUT} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status STREQUAL "1")
  message(FATAL_ERROR "exit status ${status}, expected 1 (${run})\n${errors}")
endif()
# The platform may note its own matters first; the last line says what ran out, or after it the
# line that names the outputs already written (WRITTEN, a regular expression), where there are any.
set(written_line "")
if(DEFINED WRITTEN)
  set(written_line "${WRITTEN}\n")
endif()
if(NOT errors MATCHES "(^|\n)korva-[a-z]+: not enough memory to ${EXPECTED}\n${written_line}$" OR errors MATCHES "terminate called")
  message(FATAL_ERROR "expected \"not enough memory to ${EXPECTED}\" last on stderr, then ${written_line}got:\n${errors}")
endif()
