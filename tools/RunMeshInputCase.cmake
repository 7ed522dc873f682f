# korva-mesh reads its drawing from a regular file, a pipe or standard input, and no further than
# a drawing can be (64 MB): a device or a folder is refused at once, and an input that never
# ends is refused at the bound, with status 2 and the reason, before memory grows with it.
#   TOOL (korva-mesh), DRAWING (a drawing that meshes), OUT (a scratch folder)
cmake_policy(SET CMP0007 NEW)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/folder)
set(bound "larger than 64 MB \\(67108864 bytes\\)")
# name | how it is handed over: argument (FILE names it), stdin (FILE -, standard input from
# it) or pipe (FILE /dev/stdin after "sh -c", the shell's command first) | what | status | the
# pattern standard error matches
set(cases
  "device|argument|/dev/zero|2|korva-mesh: cannot read /dev/zero: it is a device, not a file\n$"
  "random_device|argument|/dev/urandom|2|korva-mesh: cannot read /dev/urandom: it is a device, not a file\n$"
  "folder|argument|<OUT>/folder|2|korva-mesh: cannot read [^\n]*/folder: it is a folder\n$"
  "missing|argument|<OUT>/nosuch.mesh|2|korva-mesh: cannot read [^\n]*/nosuch\\.mesh: it does not exist\n$"
  "device_on_standard_input|stdin|/dev/zero|2|korva-mesh: standard input is no drawing: it is ${bound}\n$"
  "endless_pipe|pipe|yes '# a comment'|2|korva-mesh: /dev/stdin is no drawing: it is ${bound}\n$"
  "drawing_on_standard_input|stdin|${DRAWING}|0|^$"
  "drawing_through_a_pipe|pipe|cat '${DRAWING}'|0|^$")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 how)
  list(GET fields 2 what)
  list(GET fields 3 expected_status)
  list(GET fields 4 expected)
  string(REPLACE "<OUT>" "${OUT}" what "${what}")
  if(how STREQUAL "argument")
    execute_process(COMMAND ${TOOL} ${what} TIMEOUT 120 RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  elseif(how STREQUAL "stdin")
    execute_process(COMMAND ${TOOL} - INPUT_FILE ${what} TIMEOUT 120
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  else()
    execute_process(COMMAND sh -c "${what} | \"$0\" /dev/stdin" ${TOOL} TIMEOUT 120
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  endif()
  if(NOT status STREQUAL expected_status OR NOT errors MATCHES "${expected}")
    message(FATAL_ERROR "${name}: exit status ${status}, expected ${expected_status} and \"${expected}\":\n${errors}")
  endif()
endforeach()
file(REMOVE_RECURSE ${OUT})
