# korva-mesh --out and --png together: both files are written once the mesh is made and checked,
# or neither is. Memory that runs out while the picture or the mesh file is being made
# (KORVA_TOOL_MEMORY_FAULT), and a name refused for either file, leave no file at all.
#   TOOL (korva-mesh), DRAWING (a drawing that meshes), OUT (a scratch folder)
cmake_policy(SET CMP0054 NEW)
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
