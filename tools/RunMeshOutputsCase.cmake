# korva-mesh --out and --png together: both files are written once the mesh is made and checked,
# or neither is. Memory that runs out while the picture or the mesh file is being made
# (KORVA_TOOL_MEMORY_FAULT), and a name refused for either file, leave no file at all.
#   TOOL (korva-mesh), DRAWING (a drawing that meshes), OUT (a scratch folder)
cmake_policy(SET CMP0054 NEW)
cmake_policy(SET CMP0007 NEW)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/folder)

# name | the memory fault's phase, or none | --out's name | --png's name, under OUT | status |
# the end of standard error, or - | the files that must exist afterwards, "," between them, or -
set(cases
  "made|none|m.out|m.png|0|-|m.out,m.png"
  "no_memory_for_picture|draw the mesh|m.out|m.png|1|not enough memory to draw the mesh\n|-"
  "no_memory_for_mesh_file|write the mesh file|m.out|m.png|1|not enough memory to write the mesh file\n|-"
  "mesh_file_refused|none|folder|m.png|2|Cannot write the file \"[^\n]*/folder\": it is a folder\\.\n|-"
  "picture_refused|none|m.out|folder|2|Cannot write the file \"[^\n]*/folder\": it is a folder\\.\n|-")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 fault)
  list(GET fields 2 out)
  list(GET fields 3 png)
  list(GET fields 4 expected_status)
  list(GET fields 5 expected)
  list(GET fields 6 present)
  file(REMOVE ${OUT}/m.out ${OUT}/m.png)
  set(run ${TOOL} --mesh --out ${OUT}/${out} --png ${OUT}/${png} ${DRAWING})
  if(NOT fault STREQUAL "none")
    set(run ${CMAKE_COMMAND} -E env "KORVA_TOOL_MEMORY_FAULT=${fault}" ${run})
  endif()
  execute_process(COMMAND ${run} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT status STREQUAL expected_status)
    message(FATAL_ERROR "${name}: exit status ${status}, expected ${expected_status}\n${errors}")
  endif()
  if(NOT expected STREQUAL "-" AND NOT errors MATCHES "${expected}$")
    message(FATAL_ERROR "${name}: expected \"${expected}\" last on standard error, got:\n${errors}")
  endif()
  string(REPLACE "," ";" present "${present}")
  foreach(file m.out m.png)
    list(FIND present ${file} wanted)
    if(wanted GREATER_EQUAL 0 AND NOT EXISTS ${OUT}/${file})
      message(FATAL_ERROR "${name}: ${file} was not written")
    elseif(wanted LESS 0 AND EXISTS ${OUT}/${file})
      message(FATAL_ERROR "${name}: ${file} was written")
    endif()
  endforeach()
  file(GLOB left ${OUT}/.* ${OUT}/*)
  list(FILTER left EXCLUDE REGEX "/(folder|m\\.out|m\\.png|\\.|\\.\\.)$")
  if(left)
    message(FATAL_ERROR "${name}: left behind: ${left}")
  endif()
endforeach()

# One output on standard output and the other refused, in either order: both are opened before
# either is written, so nothing goes out and no file is left. The mesh file of square-100 (844 kB
# refined) is more than the writer holds back before it sends bytes on.
# name | --out | --png, under OUT | the end of standard error
set(streamed
  "stream_then_refused|-|NOSUCH/x.png|Cannot write the file \"[^\n]*NOSUCH/x\\.png\": its folder [^\n]*\n"
  "refused_then_stream|folder|-|Cannot write the file \"[^\n]*/folder\": it is a folder\\.\n")
foreach(entry IN LISTS streamed)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 out)
  list(GET fields 2 png)
  list(GET fields 3 expected)
  foreach(var out png)
    if(NOT ${var} STREQUAL "-")
      set(${var} ${OUT}/${${var}})
    endif()
  endforeach()
  execute_process(COMMAND ${TOOL} --variant 1 --out ${out} --png ${png} ${SHAPES}/square-100.mesh
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  file(GLOB left RELATIVE ${OUT} ${OUT}/*)
  string(LENGTH "${output}" sent)
  if(NOT status STREQUAL "2" OR NOT errors MATCHES "${expected}$" OR NOT sent EQUAL 0 OR NOT left STREQUAL "folder")
    message(FATAL_ERROR "${name}: exit status ${status}, expected 2, nothing on standard output and no file left "
      "(${left}); standard output holds ${sent} bytes\n${errors}")
  endif()
endforeach()

# Outputs the command line cannot mean: an empty name, or --out and --png on one file under any
# of its names (the second would take the first one's place). A wrong command line: status 2,
# the reason and the usage, and neither file written.
file(WRITE ${OUT}/existing "the earlier file's bytes\n")
file(CREATE_LINK ${OUT}/existing ${OUT}/hard)
file(CREATE_LINK ${OUT}/existing ${OUT}/soft SYMBOLIC)
# name | --out | --png | the reason on standard error
set(refused
  "empty_out||m.png|--out does not take an empty name: it takes a file name, or - for standard output"
  "empty_png|m.out||--png does not take an empty name: it takes a file name, or - for standard output"
  "same_name|<OUT>/same|<OUT>/same|name one file"
  "same_name_spelled_apart|<OUT>/same|<OUT>/folder/../same|name one file"
  "hard_link|<OUT>/existing|<OUT>/hard|name one file"
  "symbolic_link|<OUT>/soft|<OUT>/existing|name one file"
  "both_standard_output|-|/dev/stdout|name one file")
foreach(entry IN LISTS refused)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 out)
  list(GET fields 2 png)
  list(GET fields 3 reason)
  string(REPLACE "<OUT>" "${OUT}" out "${out}")
  string(REPLACE "<OUT>" "${OUT}" png "${png}")
  execute_process(COMMAND ${TOOL} --out "${out}" --png "${png}" ${DRAWING} WORKING_DIRECTORY ${OUT}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status STREQUAL "2" OR NOT errors MATCHES "korva-mesh: [^\n]*${reason}\nusage: korva-mesh" OR NOT output STREQUAL "")
    message(FATAL_ERROR "${name}: exit status ${status}, expected 2 and \"${reason}\" with the usage\n${output}${errors}")
  endif()
  file(READ ${OUT}/existing kept)
  file(GLOB left RELATIVE ${OUT} ${OUT}/*)
  if(NOT kept STREQUAL "the earlier file's bytes\n" OR NOT left STREQUAL "existing;folder;hard;soft")
    message(FATAL_ERROR "${name}: a file was written: ${left}")
  endif()
endforeach()

# The picture: the drawing in the middle of the square image, its proportions kept, whichever
# of its sides is the longer (the pens' width and smoothing allowed for).
#   IMAGE_BOX (korva-image-box), SHAPES (the folder of wide.mesh, 4 by 1, and tall.mesh, 1 by 3)
# name | its width to its height, in thousandths
foreach(shape "wide|4000" "tall|333")
  string(REPLACE "|" ";" shape "${shape}")
  list(GET shape 0 name)
  list(GET shape 1 wanted)
  execute_process(COMMAND ${TOOL} --png ${OUT}/${name}.png ${SHAPES}/${name}.mesh RESULT_VARIABLE status OUTPUT_QUIET
    ERROR_VARIABLE errors)
  execute_process(COMMAND ${IMAGE_BOX} ${OUT}/${name}.png OUTPUT_VARIABLE box OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT box MATCHES "^size ([0-9]+) ([0-9]+) box ([0-9]+) ([0-9]+) ([0-9]+) ([0-9]+)$")
    message(FATAL_ERROR "${name}: exit status ${status}, the picture: ${box}\n${errors}")
  endif()
  math(EXPR off_x "${CMAKE_MATCH_3} + ${CMAKE_MATCH_5} - (${CMAKE_MATCH_1} - 1)")
  math(EXPR off_y "${CMAKE_MATCH_4} + ${CMAKE_MATCH_6} - (${CMAKE_MATCH_2} - 1)")
  math(EXPR across "${CMAKE_MATCH_5} - ${CMAKE_MATCH_3} - 2")
  math(EXPR down "${CMAKE_MATCH_6} - ${CMAKE_MATCH_4} - 2")
  # The box's size less the pen's width, in thousandths, against the drawing's.
  math(EXPR drawn "1000 * ${across} / ${down}")
  math(EXPR ratio_off "${drawn} - ${wanted}")
  if(off_x GREATER 4 OR off_x LESS -4 OR off_y GREATER 4 OR off_y LESS -4
     OR ratio_off GREATER 40 OR ratio_off LESS -40)
    message(FATAL_ERROR "${name}: the drawing is not centred with its proportions: ${box} "
      "(off the middle by ${off_x}, ${off_y} half pixels; ${drawn} thousandths across to down)")
  endif()
endforeach()

# The picture handed straight to another program through a pipe, as the manual shows it: the
# program gets a whole PNG picture and nothing else.
find_program(FILE_PROGRAM file)
if(FILE_PROGRAM)
  execute_process(COMMAND sh -c "\"$0\" --png - \"$1\" 2>/dev/null | \"$2\" -" ${TOOL} ${SHAPES}/wide.mesh ${FILE_PROGRAM}
    RESULT_VARIABLE status OUTPUT_VARIABLE told)
  if(NOT status EQUAL 0 OR NOT told STREQUAL "/dev/stdin: PNG image data, 1000 x 1000, 8-bit/color RGB, non-interlaced\n")
    message(FATAL_ERROR "a picture piped into file: status ${status}: ${told}")
  endif()
else()
  message("SKIPPED in part: no program file")
endif()
