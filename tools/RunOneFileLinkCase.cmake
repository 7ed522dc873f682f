# Outputs of one run on one file where one of them is a link that points at nothing yet: it
# stands for the file it would make, for every pair of kinds of output. Outputs on a file the run
# reads: korva-render's document, data file and preferences, korva-mesh's drawing, korva-dump's
# script and data, and standard output where it is a file that takes the tool's lines. Each a
# wrong command line: status 2, the two files named and the usage on standard error, nothing on
# standard output, and no file written, changed or made. Then outputs the writers refuse, told
# before anything is made. Last, a failure after other outputs were written names them.
#   RENDER, MESH, DUMP, DOCUMENT (normal.Korva), GRID (contour-grid.Korva: 4 pages, 2 frames),
#   DRAWING (a drawing that meshes), SCRIPT and DATA (a format script and its data), OUT (a
#   scratch folder)
cmake_policy(SET CMP0054 NEW)
cmake_policy(SET CMP0007 NEW)
cmake_policy(SET CMP0009 NEW)
include(${CMAKE_CURRENT_LIST_DIR}/OutputCaseChecks.cmake)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

# Each case below in a folder of its own, made afresh: copies of the documents and their data
# files, the drawing, the script and its data; then what the shell does first (links made there,
# standard input or output sent to a file).
get_filename_component(examples ${DOCUMENT} DIRECTORY)
function(case_folder dir)
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  file(COPY ${examples}/normal.Korva ${examples}/normal.txt ${GRID} ${examples}/contour-grid.txt ${SCRIPT} ${DATA}
    DESTINATION ${dir})
  file(COPY_FILE ${DRAWING} ${dir}/d.mesh)
endfunction()

# Runs the command of a case in dir after what the shell does first, in the same shell, so that a
# redirection holds for the command; sets status, output and errors.
macro(run_case dir first command)
  set(run_command "${command}")
  string(REPLACE "<GRID>" "contour-grid.Korva" run_command "${run_command}")
  string(REPLACE "<DOC>" "normal.Korva" run_command "${run_command}")
  string(REPLACE "<DRAWING>" "d.mesh" run_command "${run_command}")
  string(REPLACE "<DUMP>" "${DUMP}" run_command "${run_command}")
  expand_tool_placeholders(run_command)
  string(REPLACE "," ";" run_command "${run_command}")
  execute_process(COMMAND sh -c "${first}; exec \"$@\"" sh ${run_command} WORKING_DIRECTORY ${dir}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
endmacro()

# A link that points at nothing yet stands for the file it would make, for every pair of kinds of
# output: the link is the later of the two written and the earlier one makes what it points to
# (korva-render writes --print, then the export's files or the pages' files, page-N.png before
# pages.ps, then the text files, then --save), or the link is the earlier one. korva-mesh refused
# such a link before it wrote either file, and still does.
# Then an output on a file the run reads: the document, its data file, the preferences, the
# drawing, korva-dump's format script and data, under any of their names, and standard output
# where it is a file the tool's lines go to.
# name | what the shell does first, or - | the command, "," between arguments, run in the case's
# folder (<DOC> normal.Korva, <GRID> contour-grid.Korva, <DRAWING> d.mesh) | the two files named,
# as a regular expression
set(one_file_cases
  "print_then_save|ln -s p.pdf s.Korva|<RENDER>,--print,p.pdf,--save,s.Korva,<DOC>,o|--save \"s\\.Korva\" and --print \"p\\.pdf\""
  "print_then_pages_ps|mkdir o && ln -s ../x.pdf o/pages.ps|<RENDER>,--print,x.pdf,<DOC>,o|--print \"x\\.pdf\" and the page file \"o/pages\\.ps\""
  "print_then_page_image|mkdir o && ln -s ../x.pdf o/page-1.png|<RENDER>,--print,x.pdf,<DOC>,o|--print \"x\\.pdf\" and the page file \"o/page-1\\.png\""
  "print_then_export|mkdir o && ln -s ../p.pdf o/normal.bmp|<RENDER>,--export,bmp,--print,p.pdf,<DOC>,o|--print \"p\\.pdf\" and the export file \"o/normal\\.bmp\""
  "print_then_text|mkdir o && ln -s ../p.pdf o/normal_Frame-1.TXT|<RENDER>,--export,text,--print,p.pdf,<DOC>,o|--print \"p\\.pdf\" and the text file \"o/normal_Frame-1\\.TXT\""
  "print_through_folder_link|ln -s o lnk|<RENDER>,--print,lnk/pages.ps,<DOC>,o|--print \"lnk/pages\\.ps\" and the page file \"o/pages\\.ps\""
  "page_image_then_pages_ps|mkdir o && ln -s page-1.png o/pages.ps|<RENDER>,<DOC>,o|the page file \"o/pages\\.ps\" and the page file \"o/page-1\\.png\""
  "page_image_then_text|mkdir o && ln -s page-1.png o/normal_Frame-1.TXT|<RENDER>,--export,text,<DOC>,o|the page file \"o/page-1\\.png\" and the text file \"o/normal_Frame-1\\.TXT\""
  "pages_ps_then_save|mkdir o && ln -s o/pages.ps s.Korva|<RENDER>,--save,s.Korva,<DOC>,o|--save \"s\\.Korva\" and the page file \"o/pages\\.ps\""
  "export_then_export|mkdir o && ln -s contour-grid_1.bmp o/contour-grid_2.bmp|<RENDER>,--export,bmp,<GRID>,o|the export file \"o/contour-grid_1\\.bmp\" and the export file \"o/contour-grid_2\\.bmp\""
  "export_then_text|mkdir o && ln -s normal.GIF o/normal_Frame-1.TXT|<RENDER>,--export,gif-animation,--export,text,<DOC>,o|the export file \"o/normal\\.GIF\" and the text file \"o/normal_Frame-1\\.TXT\""
  "export_then_save|mkdir o && ln -s o/normal.PS s.Korva|<RENDER>,--export,ps,--save,s.Korva,<DOC>,o|--save \"s\\.Korva\" and the export file \"o/normal\\.PS\""
  "text_then_text|mkdir o && ln -s contour-grid_Frame-1.TXT o/contour-grid_Frame-2.TXT|<RENDER>,--export,text,<GRID>,o|the text file \"o/contour-grid_Frame-1\\.TXT\" and the text file \"o/contour-grid_Frame-2\\.TXT\""
  "text_then_save|mkdir o && ln -s o/normal_Frame-1.TXT s.Korva|<RENDER>,--export,text,--save,s.Korva,<DOC>,o|--save \"s\\.Korva\" and the text file \"o/normal_Frame-1\\.TXT\""
  "link_written_first|mkdir o && ln -s o/pages.ps p.pdf|<RENDER>,--print,p.pdf,<DOC>,o|--print \"p\\.pdf\" and the page file \"o/pages\\.ps\""
  "link_into_outdir_to_be_made|ln -s new/pages.ps p.pdf|<RENDER>,--print,p.pdf,<DOC>,new|--print \"p\\.pdf\" and the page file \"new/pages\\.ps\""
  "link_with_dot_dot_to_be_made|ln -s new/a/../a/page-1.png p.pdf|<RENDER>,--print,p.pdf,<DOC>,new/a|--print \"p\\.pdf\" and the page file \"new/a/page-1\\.png\""
  "link_to_link_to_nothing|mkdir o && ln -s l2 p.pdf && ln -s o/pages.ps l2|<RENDER>,--print,p.pdf,<DOC>,o|--print \"p\\.pdf\" and the page file \"o/pages\\.ps\""
  "mesh_out_then_png|ln -s m.out m.png|<MESH>,--out,m.out,--png,m.png,<DRAWING>|--out \"m\\.out\" and --png \"m\\.png\""
  "mesh_png_then_out|ln -s m.png m.out|<MESH>,--out,m.out,--png,m.png,<DRAWING>|--out \"m\\.out\" and --png \"m\\.png\""
  "print_onto_data_file|-|<RENDER>,--print,normal.txt,<DOC>,o|--print \"normal\\.txt\" and the data file \"[^\"]*/normal\\.txt\""
  "save_onto_document|-|<RENDER>,--save,./normal.Korva,<DOC>,o|--save \"\\./normal\\.Korva\" and the document \"normal\\.Korva\""
  "page_file_linked_to_data_file|mkdir o && ln -s ../normal.txt o/pages.ps|<RENDER>,<DOC>,o|the page file \"o/pages\\.ps\" and the data file \"[^\"]*/normal\\.txt\""
  "export_hard_linked_to_data_file|mkdir o && ln normal.txt o/normal.bmp|<RENDER>,--export,bmp,<DOC>,o|the export file \"o/normal\\.bmp\" and the data file \"[^\"]*/normal\\.txt\""
  "text_hard_linked_to_document|mkdir o && ln normal.Korva o/normal_Frame-1.TXT|<RENDER>,--export,text,<DOC>,o|the text file \"o/normal_Frame-1\\.TXT\" and the document \"normal\\.Korva\""
  "print_onto_standard_output_on_data|exec >>normal.txt|<RENDER>,--print,/dev/stdout,<DOC>,o|--print \"/dev/stdout\" and the data file \"[^\"]*/normal\\.txt\""
  "render_lines_onto_data_file|exec >>normal.txt|<RENDER>,<DOC>,o|standard output and the data file \"[^\"]*/normal\\.txt\""
  "save_onto_preferences|export XDG_CONFIG_HOME=$PWD/config && mkdir -p config/Tamir && echo [x] >config/Tamir/Korva.ini|<RENDER>,--save,config/Tamir/Korva.ini,<DOC>,o|--save \"config/Tamir/Korva\\.ini\" and the preferences file \"[^\"]*/config/Tamir/Korva\\.ini\""
  "mesh_out_onto_drawing|-|<MESH>,--out,d.mesh,<DRAWING>|--out \"d\\.mesh\" and the drawing \"d\\.mesh\""
  "mesh_png_linked_to_drawing|ln -s d.mesh l.png|<MESH>,--png,l.png,<DRAWING>|--png \"l\\.png\" and the drawing \"d\\.mesh\""
  "mesh_out_onto_standard_input|exec <d.mesh|<MESH>,--out,d.mesh,-|--out \"d\\.mesh\" and standard input"
  "mesh_lines_onto_drawing|exec >>d.mesh|<MESH>,--mesh,<DRAWING>|standard output and the drawing \"d\\.mesh\""
  "dump_onto_data|exec >>data.txt|<DUMP>,example.fmt,data.txt|standard output and the data file \"data\\.txt\""
  "dump_onto_script|exec >>example.fmt|<DUMP>,example.fmt|standard output and the format script \"example\\.fmt\""
  "dump_onto_data_descriptor|exec 3<data.txt >>data.txt|<DUMP>,example.fmt,/dev/fd/3|standard output and the data file \"/dev/fd/3\""
  # The same from another folder than the document's: its files are compared as they were named,
  # before the document's folder becomes the current one.
  "page_file_linked_to_document_elsewhere|mkdir -p sub/o && cp normal.Korva normal.txt sub && ln -s ../normal.Korva sub/o/pages.ps|<RENDER>,sub/normal.Korva,sub/o|the page file \"sub/o/pages\\.ps\" and the document \"sub/normal\\.Korva\""
  "print_onto_data_file_elsewhere|mkdir sub && cp normal.Korva normal.txt sub|<RENDER>,--print,sub/normal.txt,sub/normal.Korva,o|--print \"sub/normal\\.txt\" and the data file \"[^\"]*/sub/normal\\.txt\""
  # A file the writers refuse is still the file it is.
  "save_onto_read_only_document|chmod 444 normal.Korva|<RENDER>,--save,normal.Korva,<DOC>,o2|--save \"normal\\.Korva\" and the document \"normal\\.Korva\""
  "mesh_out_onto_read_only_drawing|chmod 444 d.mesh|<MESH>,--out,./d.mesh,<DRAWING>|--out \"\\./d\\.mesh\" and the drawing \"d\\.mesh\""
  # A folder still to be made, then "..": the rest leads back into a folder that is there.
  "dot_dot_after_folder_to_be_made|mkdir o|<RENDER>,--print,o/x.pdf,--save,new/../o/x.pdf,<DOC>,new|--save \"new/\\.\\./o/x\\.pdf\" and --print \"o/x\\.pdf\"")
# Runs a case that must be refused with status and a message matching pattern, and checks that
# no file was written, changed or made: the case's folder as the shell leaves it before the tool
# runs is compared with the folder after the run, made alike.
macro(expect_refused_unchanged name first command status_expected pattern)
  set(case_first "${first}")
  if(case_first STREQUAL "-")
    set(case_first ":")
  endif()
  set(dir ${OUT}/case-${name})
  case_folder(${dir})
  execute_process(COMMAND sh -c "${case_first}" WORKING_DIRECTORY ${dir} OUTPUT_QUIET)
  snapshot_of(${dir} before)
  case_folder(${dir})
  run_case(${dir} "${case_first}" "${command}")
  expect_refused("${name}" "${status}" ${status_expected} "${errors}" "${pattern}" "${output}" "")
  snapshot_of(${dir} after)
  if(NOT after STREQUAL before)
    message(FATAL_ERROR "${name}: a file was written, changed or made:\nbefore: ${before}\nafter: ${after}")
  endif()
  file(REMOVE_RECURSE ${dir})
endmacro()

foreach(entry IN LISTS one_file_cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 first)
  list(GET fields 2 command)
  list(GET fields 3 named)
  expect_refused_unchanged("${name}" "${first}" "${command}" 2
    "korva-(render|mesh|dump): ${named} name one file\nusage: korva-")
endforeach()

# Standard output on a file the run neither reads nor writes otherwise takes the tool's lines.
# name | what the shell does first | the command
set(taken_cases
  "render_lines_into_file|exec >lines.txt|<RENDER>,<DOC>,o"
  "mesh_lines_into_file|exec >lines.txt|<MESH>,--mesh,<DRAWING>"
  "dump_into_file|exec >lines.txt|<DUMP>,example.fmt,data.txt")
foreach(entry IN LISTS taken_cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 first)
  list(GET fields 2 command)
  set(dir ${OUT}/case-${name})
  case_folder(${dir})
  run_case(${dir} "${first}" "${command}")
  file(READ ${dir}/lines.txt lines)
  if(NOT status STREQUAL "0" OR lines STREQUAL "")
    message(FATAL_ERROR "${name}: exit status ${status}, expected 0 and the lines in the file\n${errors}")
  endif()
  file(REMOVE_RECURSE ${dir})
endforeach()

# An output the walk refuses (a folder missing that no output makes, a folder standing at a file's
# name) is told before anything is made: the other outputs, OUTDIR included, are not written.
# name | what the shell does first, or - | the command | standard error, as a regular expression
set(refused_cases
  "save_into_missing_folder|-|<RENDER>,--print,p.pdf,--save,nowhere/s.Korva,<DOC>,o|^korva-render: Cannot write the file \"[^\"]*/nowhere/s\\.Korva\": its folder does not exist\\.\n$"
  "export_onto_folder|mkdir -p o/contour-grid_3.bmp|<RENDER>,--export,bmp,<GRID>,o|^korva-render: Unable to write [^\n]*/o/contour-grid_3\\.bmp: it is a folder\\.\n$"
  "text_onto_folder|mkdir -p o/normal_Frame-1.TXT|<RENDER>,--export,text,<DOC>,o|^korva-render: Cannot write [^\n]*/o/normal_Frame-1\\.TXT: it is a folder\\.\n$"
  "print_into_missing_folder|-|<RENDER>,--print,nosuch/sub/p.pdf,<DOC>,new/a/b|^korva-render: Print error: cannot write the file \"[^\"]*/nosuch/sub/p\\.pdf\": its folder does not exist\\.\n$"
  "mesh_outputs_both_refused|-|<MESH>,--png,new4/m.png,--out,new5/m.out,<DRAWING>|^korva-mesh: Cannot write the file \"new5/m\\.out\": its folder does not exist\\.\nkorva-mesh: Cannot write the file \"new4/m\\.png\": its folder does not exist\\.\n$")
foreach(entry IN LISTS refused_cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 first)
  list(GET fields 2 command)
  list(GET fields 3 pattern)
  set(expected_status 1)
  if(command MATCHES "^<MESH>")
    set(expected_status 2)
  endif()
  expect_refused_unchanged("${name}" "${first}" "${command}" ${expected_status} "${pattern}")
endforeach()

# A failure after other outputs were written names those, as the one-file messages name them.
# Here a limit on a file's size (in blocks of 512 bytes) stops a later, larger file: a page
# PostScript of 78 kB after a PDF of 21 kB and a page image of 57 kB; the first exported page, of
# 157 kB, after a PDF of 98 kB.
# name | what the shell does first, or - | the command | the end of standard error, as a regular
# expression
set(written_cases
  "pages_ps_after_print_and_image|ulimit -f 134|<RENDER>,--print,p.pdf,--save,s.Korva,<DOC>,o|korva-render: Cannot write the file \"[^\"]*/o/pages\\.ps\": the file grows too large\\.\nkorva-render: written before the failure: --print \"p\\.pdf\", the page file \"o/page-1\\.png\"\n$"
  "export_after_print|ulimit -f 240|<RENDER>,--export,jpeg,--print,p.pdf,<GRID>,o|korva-render: Unable to write [^\n]*/o/contour-grid_1\\.jpg: the file grows too large\\.\nkorva-render: written before the failure: --print \"p\\.pdf\"\n$")
foreach(entry IN LISTS written_cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 first)
  list(GET fields 2 command)
  list(GET fields 3 pattern)
  set(dir ${OUT}/case-${name})
  case_folder(${dir})
  run_case(${dir} "${first}" "${command}")
  expect_refused("${name}" "${status}" 1 "${errors}" "${pattern}" "" "")
  file(REMOVE_RECURSE ${dir})
endforeach()

# korva-mesh: the picture went out on standard output, then the mesh file could not be put in its
# place (a mount point). Root only, where mounting works.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(dir ${OUT}/case-mesh_file_after_picture)
case_folder(${dir})
file(WRITE ${dir}/m.out "the earlier mesh file\n")
file(WRITE ${dir}/bound "bound over the mesh file\n")
set(mounted 1)
if(uid STREQUAL "0")
  execute_process(COMMAND mount --bind ${dir}/bound ${dir}/m.out RESULT_VARIABLE mounted OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT mounted EQUAL 0)
  message(STATUS "mesh_file_after_picture not run: it needs root and mounting")
else()
  run_case(${dir} ":" "<MESH>,--png,-,--out,m.out,<DRAWING>")
  execute_process(COMMAND umount ${dir}/m.out)
  expect_refused(mesh_file_after_picture "${status}" 2 "${errors}"
    "korva-mesh: Cannot write the file \"m\\.out\": [^\n]*\nkorva-mesh: written before the failure: --png \"-\"\n" "" "")
  if(NOT output MATCHES "^.PNG")
    message(FATAL_ERROR "mesh_file_after_picture: the picture did not go out")
  endif()
endif()
file(REMOVE_RECURSE ${dir})
