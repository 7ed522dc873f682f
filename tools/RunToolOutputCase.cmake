# The tools' own output files (korva-render's pages.ps and page-N.png, korva-mesh --out and
# --png), the files korva-render writes on request (--print, --save, --export) and the output
# folder it makes follow the program's target rules: a FIFO, a folder, or a link another user planted in a sticky folder
# open to all (as the last part of the name, as a folder on the way, or anywhere below an
# ordinary folder of theirs there) is refused with a message and a status other than 0, at once,
# and what it leads to is left as it was. The planted cases need
# root, who alone can make a link another user's; they are skipped otherwise.
cmake_policy(SET CMP0054 NEW)
include(${CMAKE_CURRENT_LIST_DIR}/OutputCaseChecks.cmake)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE ${OUT})
set(shared ${OUT}/shared)
set(own ${OUT}/own)
file(MAKE_DIRECTORY ${shared} ${own})
execute_process(COMMAND chmod 1777 ${shared})
execute_process(COMMAND chmod 700 ${own})
set(private ${own}/private.txt)
set(secret "the user's private bytes\n")

# name | what stands at the name: fifo, folder, link (to the private file), folder-link (to
# the private file's folder) or deep-link (an ordinary folder of the other user's holding "out",
# a link to the private file's folder), all but the first two planted by another user | that
# name, under OUT | the command, "," between arguments | its status | its message
set(cases
  "render_pages_ps_fifo|fifo|fifo/pages.ps|<RENDER>,<DOC>,<OUT>/fifo|1|PostScript file open error!\nkorva-render: Cannot write the file \"[^\n]*/pages\\.ps\": it is a FIFO\\."
  "render_page_png_fifo|fifo|fifo/page-1.png|<RENDER>,<DOC>,<OUT>/fifo|1|Cannot write the file \"[^\n]*/page-1\\.png\": it is a FIFO\\."
  "render_pages_ps_folder|folder|folder/pages.ps|<RENDER>,<DOC>,<OUT>/folder|1|PostScript file open error!\nkorva-render: Cannot write the file \"[^\n]*/pages\\.ps\": it is a folder\\."
  "mesh_out_fifo|fifo|mesh.out|<MESH>,--mesh,--out,<OUT>/mesh.out,<DRAWING>|2|Cannot write the file \"[^\n]*/mesh\\.out\": it is a FIFO\\."
  "mesh_png_fifo|fifo|mesh.png|<MESH>,--mesh,--png,<OUT>/mesh.png,<DRAWING>|2|Cannot write the file \"[^\n]*/mesh\\.png\": it is a FIFO\\."
  "mesh_out_folder|folder|mesh-folder|<MESH>,--mesh,--out,<OUT>/mesh-folder,<DRAWING>|2|Cannot write the file \"[^\n]*/mesh-folder\": it is a folder\\."
  "render_pages_ps_link|link|shared/pages.ps|<RENDER>,<DOC>,<OUT>/shared|1|PostScript file open error!\nkorva-render: Cannot write the file \"[^\n]*/pages\\.ps\": its name leads through a link that another user made in a shared folder\\."
  "render_page_png_link|link|shared/page-1.png|<RENDER>,<DOC>,<OUT>/shared|1|Cannot write the file \"[^\n]*/page-1\\.png\": its name leads through a link"
  "render_into_folder_link|folder-link|shared/dir|<RENDER>,<DOC>,<OUT>/shared/dir|1|Cannot create [^\n]*/shared/dir: its name leads through a link"
  "print_through_folder_link|folder-link|shared/dir|<RENDER>,--print,<OUT>/shared/dir/private.txt,<DOC>,<OUT>/pages|1|Print error: cannot write the file \"[^\n]*/shared/dir/private\\.txt\": its name leads through a link"
  "save_through_link|link|shared/saved.Korva|<RENDER>,--save,<OUT>/shared/saved.Korva,<DOC>,<OUT>/pages|1|Cannot write the file \"[^\n]*/saved\\.Korva\": its name leads through a link"
  "save_through_folder_link|folder-link|shared/dir|<RENDER>,--save,<OUT>/shared/dir/private.txt,<DOC>,<OUT>/pages|1|Cannot write the file \"[^\n]*/private\\.txt\": its name leads through a link"
  "mesh_out_link|link|shared/mesh.out|<MESH>,--mesh,--out,<OUT>/shared/mesh.out,<DRAWING>|2|Cannot write the file \"[^\n]*/mesh\\.out\": its name leads through a link"
  "mesh_png_link|link|shared/mesh.png|<MESH>,--mesh,--png,<OUT>/shared/mesh.png,<DRAWING>|2|Cannot write the file \"[^\n]*/mesh\\.png\": its name leads through a link"
  "mesh_out_folder_link|folder-link|shared/dir|<MESH>,--mesh,--out,<OUT>/shared/dir/private.txt,<DRAWING>|2|Cannot write the file \"[^\n]*/private\\.txt\": its name leads through a link"
  "print_below_shared|deep-link|shared/run44|<RENDER>,--print,<OUT>/shared/run44/out/private.txt,<DOC>,<OUT>/pages|1|Print error: cannot write the file \"[^\n]*/run44/out/private\\.txt\": its name leads through a link"
  "save_below_shared|deep-link|shared/run44|<RENDER>,--save,<OUT>/shared/run44/out/private.txt,<DOC>,<OUT>/pages|1|Cannot write the file \"[^\n]*/private\\.txt\": its name leads through a link"
  "render_below_shared|deep-link|shared/run44|<RENDER>,<DOC>,<OUT>/shared/run44/out|1|Cannot create [^\n]*/run44/out: its name leads through a link"
  "render_folders_below_shared|deep-link|shared/run44|<RENDER>,<DOC>,<OUT>/shared/run44/out/a/b/c|1|Cannot create [^\n]*/run44/out/a/b/c: its name leads through a link"
  "export_bmp_below_shared|deep-link|shared/run44|<RENDER>,--export,bmp,<DOC>,<OUT>/shared/run44/out|1|Cannot create [^\n]*/run44/out: its name leads through a link"
  "export_jpeg_below_shared|deep-link|shared/run44|<RENDER>,--export,jpeg,<DOC>,<OUT>/shared/run44/out|1|Cannot create [^\n]*/run44/out: its name leads through a link"
  "export_gif_below_shared|deep-link|shared/run44|<RENDER>,--export,gif,<DOC>,<OUT>/shared/run44/out|1|Cannot create [^\n]*/run44/out: its name leads through a link"
  "export_ps_below_shared|deep-link|shared/run44|<RENDER>,--export,ps,<DOC>,<OUT>/shared/run44/out|1|Cannot create [^\n]*/run44/out: its name leads through a link"
  "mesh_out_below_shared|deep-link|shared/run44|<MESH>,--mesh,--out,<OUT>/shared/run44/out/private.txt,<DRAWING>|2|Cannot write the file \"[^\n]*/private\\.txt\": its name leads through a link"
  "mesh_png_below_shared|deep-link|shared/run44|<MESH>,--mesh,--png,<OUT>/shared/run44/out/mesh.png,<DRAWING>|2|Cannot write the file \"[^\n]*/mesh\\.png\": its name leads through a link")
set(ran 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 kind)
  list(GET fields 2 at)
  list(GET fields 3 command)
  list(GET fields 4 expected_status)
  list(GET fields 5 expected)
  if(kind MATCHES "link" AND NOT uid STREQUAL "0")
    continue()
  endif()
  math(EXPR ran "${ran} + 1")
  file(WRITE ${private} "${secret}")
  set(at ${OUT}/${at})
  get_filename_component(parent ${at} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(REMOVE_RECURSE ${at})
  if(kind STREQUAL "fifo")
    execute_process(COMMAND mkfifo ${at} RESULT_VARIABLE made)
  elseif(kind STREQUAL "folder")
    file(MAKE_DIRECTORY ${at})
    set(made 0)
  elseif(kind STREQUAL "deep-link")
    file(MAKE_DIRECTORY ${at})
    file(CREATE_LINK ${own} ${at}/out SYMBOLIC)
    execute_process(COMMAND chown -h 65534:65534 ${at} ${at}/out RESULT_VARIABLE made)
  else()
    set(target ${private})
    if(kind STREQUAL "folder-link")
      set(target ${own})
    endif()
    file(CREATE_LINK ${target} ${at} SYMBOLIC)
    execute_process(COMMAND chown -h 65534:65534 ${at} RESULT_VARIABLE made)
  endif()
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "${name}: ${kind} ${at} could not be made")
  endif()
  file(GLOB before ${own}/*)
  expand_tool_placeholders(command)
  string(REPLACE "," ";" command "${command}")
  # A tool that opens a FIFO waits for a reader for ever: the timeout ends it.
  execute_process(COMMAND ${command} TIMEOUT 60
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  file(READ ${private} now)
  expect_refused("${name}" "${status}" "${expected_status}" "${errors}" "${expected}" "${now}" "${secret}")
  file(GLOB after ${own}/*)
  if(NOT after STREQUAL before)
    message(FATAL_ERROR "${name}: the private folder changed: ${after}")
  endif()
  if(kind STREQUAL "fifo")
    execute_process(COMMAND test -p ${at} RESULT_VARIABLE still)
  elseif(kind STREQUAL "folder")
    set(still 0)
    if(NOT IS_DIRECTORY ${at})
      set(still 1)
    endif()
  elseif(kind STREQUAL "deep-link")
    set(still 0)
    if(NOT IS_SYMLINK ${at}/out)
      set(still 1)
    endif()
  else()
    set(still 0)
    if(NOT IS_SYMLINK ${at})
      set(still 1)
    endif()
  endif()
  if(NOT still EQUAL 0)
    message(FATAL_ERROR "${name}: the ${kind} at ${at} was replaced")
  endif()
  file(REMOVE_RECURSE ${at})
endforeach()
if(NOT uid STREQUAL "0")
  message("SKIPPED in part: planting a link as another user needs root (${ran} cases ran)")
endif()
