# Two outputs of one run on one file, under any of its names: korva-render's --save and --print
# against each other and against the files the run makes in OUTDIR (the pages' files, the
# export's, the text files), korva-mesh's --out against --png. A wrong command line: status 2,
# the two outputs named and the usage on standard error, nothing on standard output, and no file
# written, changed or made (every file byte for byte, no new name, OUTDIR not made).
#   RENDER, MESH, DOCUMENT (normal.Korva), GRID (contour-grid.Korva: 4 pages, 2 frames),
#   DRAWING (a drawing that meshes), OUT (a scratch folder)
cmake_policy(SET CMP0054 NEW)
cmake_policy(SET CMP0007 NEW)
cmake_policy(SET CMP0009 NEW)
include(${CMAKE_CURRENT_LIST_DIR}/OutputCaseChecks.cmake)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/o/sub ${OUT}/elsewhere)
# The files an earlier run left, each with bytes of its own.
foreach(name pages.ps page-1.png normal.bmp normal.GIF normal.AVI normal.PS normal_Frame-1.TXT contour-grid_3.bmp
    contour-grid_Frame-2.TXT m.out)
  file(WRITE ${OUT}/o/${name} "the earlier ${name}\n")
endforeach()
file(CREATE_LINK ${OUT}/o/pages.ps ${OUT}/hard-pages.ps)
file(CREATE_LINK ${OUT}/o/pages.ps ${OUT}/soft-pages.ps SYMBOLIC)
file(CREATE_LINK ${OUT}/o ${OUT}/soft-o SYMBOLIC)
file(CREATE_LINK ../o ${OUT}/elsewhere/up SYMBOLIC)

snapshot_of(${OUT} before)

# name | what the shell does first, or - | the command, "," between arguments, run in OUT | the
# two outputs named, as a regular expression
set(cases
  "print_onto_pages_ps|-|<RENDER>,--print,o/pages.ps,<DOC>,o|--print \"o/pages\\.ps\" and the page file \"o/pages\\.ps\""
  "save_onto_page_image|-|<RENDER>,--save,o/page-1.png,<DOC>,o|--save \"o/page-1\\.png\" and the page file \"o/page-1\\.png\""
  "print_onto_page_image|-|<RENDER>,--print,o/page-1.png,<DOC>,o|--print \"o/page-1\\.png\" and the page file \"o/page-1\\.png\""
  "print_onto_export_image|-|<RENDER>,--print,o/normal.bmp,--export,bmp,<DOC>,o|--print \"o/normal\\.bmp\" and the export file \"o/normal\\.bmp\""
  "save_onto_text_export|-|<RENDER>,--save,o/normal_Frame-1.TXT,--export,text,<DOC>,o|--save \"o/normal_Frame-1\\.TXT\" and the text file \"o/normal_Frame-1\\.TXT\""
  "save_onto_animation|-|<RENDER>,--save,o/normal.GIF,--export,gif-animation,<DOC>,o|--save \"o/normal\\.GIF\" and the export file \"o/normal\\.GIF\""
  "print_onto_video|-|<RENDER>,--print,o/normal.AVI,--export,avi,<DOC>,o|--print \"o/normal\\.AVI\" and the export file \"o/normal\\.AVI\""
  "save_onto_postscript_export|-|<RENDER>,--save,o/normal.PS,--export,ps,<DOC>,o|--save \"o/normal\\.PS\" and the export file \"o/normal\\.PS\""
  "print_onto_page_in_range|-|<RENDER>,--print,o/contour-grid_3.bmp,--export,bmp,--range,1-4/2,<GRID>,o|--print \"o/contour-grid_3\\.bmp\" and the export file \"o/contour-grid_3\\.bmp\""
  "save_onto_second_frame_text|-|<RENDER>,--save,o/contour-grid_Frame-2.TXT,--export,text,<GRID>,o|--save \"o/contour-grid_Frame-2\\.TXT\" and the text file \"o/contour-grid_Frame-2\\.TXT\""
  "spelled_with_dots|-|<RENDER>,--print,o//./sub/../pages.ps,<DOC>,o|--print \"o//\\./sub/\\.\\./pages\\.ps\" and the page file \"o/pages\\.ps\""
  "outdir_spelled_apart|-|<RENDER>,--print,o/page-1.png,<DOC>,./o/sub/../|--print \"o/page-1\\.png\" and the page file \"\\./o/sub/\\.\\./page-1\\.png\""
  "outdir_past_missing_folder|-|<RENDER>,--print,o/page-1.png,<DOC>,./new/../o|--print \"o/page-1\\.png\" and the page file \"\\./new/\\.\\./o/page-1\\.png\""
  "hard_link|-|<RENDER>,--print,hard-pages.ps,<DOC>,o|--print \"hard-pages\\.ps\" and the page file \"o/pages\\.ps\""
  "symbolic_link|-|<RENDER>,--save,soft-pages.ps,<DOC>,o|--save \"soft-pages\\.ps\" and the page file \"o/pages\\.ps\""
  "folder_link|-|<RENDER>,--print,soft-o/page-1.png,<DOC>,o|--print \"soft-o/page-1\\.png\" and the page file \"o/page-1\\.png\""
  "dot_dot_after_link|-|<RENDER>,--print,elsewhere/up/../o/pages.ps,<DOC>,o|--print \"elsewhere/up/\\.\\./o/pages\\.ps\" and the page file \"o/pages\\.ps\""
  "outdir_to_be_made|-|<RENDER>,--print,new/pages.ps,<DOC>,new|--print \"new/pages\\.ps\" and the page file \"new/pages\\.ps\""
  "outdir_to_be_made_deeper|-|<RENDER>,--save,new/a/page-1.png,<DOC>,new/a/b/..|--save \"new/a/page-1\\.png\" and the page file \"new/a/b/\\.\\./page-1\\.png\""
  "save_and_print|-|<RENDER>,--save,o/pages.ps,--print,hard-pages.ps,<DOC>,elsewhere|--save \"o/pages\\.ps\" and --print \"hard-pages\\.ps\""
  "print_onto_standard_output_file|exec >>o/pages.ps|<RENDER>,--print,/dev/stdout,<DOC>,o|--print \"/dev/stdout\" and the page file \"o/pages\\.ps\""
  "two_names_of_standard_output|-|<RENDER>,--save,/dev/stdout,--print,/proc/self/fd/1,<DOC>,o|--save \"/dev/stdout\" and --print \"/proc/self/fd/1\""
  "mesh_dot_dot_after_link|-|<MESH>,--out,o/m.out,--png,elsewhere/up/m.out,<DRAWING>|--out \"o/m\\.out\" and --png \"elsewhere/up/m\\.out\""
  "mesh_standard_output_file|exec >>o/m.out|<MESH>,--out,o/m.out,--png,-,<DRAWING>|--out \"o/m\\.out\" and --png \"-\"")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 first)
  list(GET fields 2 command)
  list(GET fields 3 named)
  string(REPLACE "<GRID>" "${GRID}" command "${command}")
  expand_tool_placeholders(command)
  string(REPLACE "," ";" command "${command}")
  if(first STREQUAL "-")
    set(first ":")
  endif()
  execute_process(COMMAND sh -c "${first}; exec \"$@\"" sh ${command} WORKING_DIRECTORY ${OUT}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  expect_refused("${name}" "${status}" 2 "${errors}" "korva-(render|mesh): ${named} name one file\nusage: korva-"
    "${output}" "")
  snapshot_of(${OUT} after)
  if(NOT after STREQUAL before)
    message(FATAL_ERROR "${name}: a file was written, changed or made:\nbefore: ${before}\nafter: ${after}")
  endif()
endforeach()

# Names of their own, however alike they look, are taken: a page outside the range exported, a
# frame the document does not have, standard output beside a file.
# name | the command, as above
set(taken
  "page_outside_range|<RENDER>,--print,o/contour-grid_2.bmp,--export,bmp,--range,1-4/2,<GRID>,o"
  "other_frame_text|<RENDER>,--save,o/normal_Frame-2.TXT,--export,text,<DOC>,o"
  "mesh_standard_output_and_file|<MESH>,--out,-,--png,elsewhere/up/m.png,<DRAWING>")
foreach(entry IN LISTS taken)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 command)
  string(REPLACE "<GRID>" "${GRID}" command "${command}")
  expand_tool_placeholders(command)
  string(REPLACE "," ";" command "${command}")
  execute_process(COMMAND ${command} WORKING_DIRECTORY ${OUT} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${name}: exit status ${status}, expected 0\n${errors}")
  endif()
endforeach()
