# The tools' own files (korva-render's pages.ps and page-1.png, korva-mesh --out and --png), each
# made to fail at every step of its write that a real condition reaches: the earlier file stays
# byte for byte, nothing is left beside it, and the message gives the true reason.
# - mid-way: the file size limit (prlimit --fsize) stops the new file part way;
# - in place: the tool runs as another user in a folder that takes no new file (root only), and
#   the size limit stops it, or the disk is full when the content is copied in;
# - disk full: a small tmpfs mounted for the case (root, where mounting is allowed);
# - at the rename: the target is a mount point (a file bound over it), so the rename is refused
#   ("it is a mount point");
# - before anything: the user's own read-only file.
# Then the cases of writes on request: a text export whose frame fails and a print stopped by the
# size limit, both in place, and /dev/stdout and /dev/fd/N as names. Cases that need root or
# mounting are skipped without them, and the run says so.
cmake_policy(SET CMP0054 NEW)
cmake_policy(SET CMP0057 NEW)
cmake_policy(SET CMP0007 NEW)
include(${CMAKE_CURRENT_LIST_DIR}/OutputCaseChecks.cmake)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
# What an earlier run that stopped half way left mounted there.
if(EXISTS /proc/mounts)
  file(STRINGS /proc/mounts mounted_now)
  foreach(line IN LISTS mounted_now)
    string(REPLACE " " ";" line "${line}")
    list(GET line 1 point)
    if(point MATCHES "^${OUT}/")
      execute_process(COMMAND umount ${point} OUTPUT_QUIET ERROR_QUIET)
    endif()
  endforeach()
endif()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(old "the earlier file's bytes\n")
set(skipped "")

# Whether mounting works here: a tmpfs for a moment.
set(can_mount FALSE)
if(uid STREQUAL "0")
  file(MAKE_DIRECTORY ${OUT}/probe)
  execute_process(COMMAND mount -t tmpfs -o size=64k tmpfs ${OUT}/probe RESULT_VARIABLE mounted
    OUTPUT_QUIET ERROR_QUIET)
  if(mounted EQUAL 0)
    set(can_mount TRUE)
    execute_process(COMMAND umount ${OUT}/probe)
  endif()
  file(REMOVE_RECURSE ${OUT}/probe)
endif()

# writer | the file that fails | the files the tool writes beside it | the command, "," between
# arguments (<DIR> the folder) | its status on failure | the size limit that stops the file |
# kilobytes left free on a full disk
set(writers
  "pages_ps|pages.ps|page-1.png|<RENDER>,--dpi,10,<DOC>,<DIR>|1|20000|8"
  "page_png|page-1.png|pages.ps|<RENDER>,<DOC>,<DIR>|1|20000|8"
  "mesh_out|mesh.out||<MESH>,--mesh,--out,<DIR>/mesh.out,<DRAWING>|2|100|0"
  "mesh_png|mesh.png||<MESH>,--mesh,--png,<DIR>/mesh.png,<DRAWING>|2|1000|0")
set(steps mid_way in_place_limit in_place_full disk_full rename read_only)

function(unmount_all)
  foreach(point IN LISTS ARGN)
    execute_process(COMMAND umount ${point} OUTPUT_QUIET ERROR_QUIET)
  endforeach()
endfunction()

foreach(entry IN LISTS writers)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 writer)
  list(GET fields 1 target)
  list(GET fields 2 companions)
  list(GET fields 3 command)
  list(GET fields 4 expected_status)
  list(GET fields 5 limit)
  list(GET fields 6 free_kb)
  expand_tool_placeholders(command)
  foreach(step IN LISTS steps)
    set(name "${writer}: ${step}")
    set(as_other FALSE)
    if(step MATCHES "^in_place")
      set(as_other TRUE)
    endif()
    if((as_other OR step STREQUAL "disk_full" OR step STREQUAL "rename") AND NOT uid STREQUAL "0")
      list(APPEND skipped "${name} (root)")
      continue()
    endif()
    if((step MATCHES "full$" OR step STREQUAL "rename") AND NOT can_mount)
      list(APPEND skipped "${name} (mounting)")
      continue()
    endif()
    # The mesh file fits in the block the earlier file holds: a full disk cannot stop it in place.
    if(step STREQUAL "in_place_full" AND writer STREQUAL "mesh_out")
      continue()
    endif()
    set(dir ${OUT}/${writer}-${step})
    file(MAKE_DIRECTORY ${dir})
    set(mounts "")
    if(step MATCHES "full$")
      execute_process(COMMAND mount -t tmpfs -o size=512k,mode=0755 tmpfs ${dir})
      list(APPEND mounts ${dir})
    endif()
    # The earlier files, the one that fails holding known bytes.
    foreach(file IN LISTS target companions)
      file(WRITE ${dir}/${file} "${old}")
    endforeach()
    set(watched ${dir}/${target})
    if(step STREQUAL "rename")
      file(WRITE ${OUT}/${writer}-bound "${old}")
      execute_process(COMMAND mount --bind ${OUT}/${writer}-bound ${dir}/${target})
      list(APPEND mounts ${dir}/${target})
      set(watched ${OUT}/${writer}-bound)
    endif()
    if(as_other)
      foreach(file IN LISTS target companions)
        execute_process(COMMAND chown 65534:65534 ${dir}/${file})
      endforeach()
    endif()
    if(step STREQUAL "read_only")
      file(CHMOD ${dir}/${target} PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
    endif()
    if(step MATCHES "full$")
      # All the room but free_kb taken by a file of root's.
      execute_process(COMMAND stat -f -c "%a %S" ${dir} OUTPUT_VARIABLE room OUTPUT_STRIP_TRAILING_WHITESPACE)
      string(REPLACE " " ";" room "${room}")
      list(GET room 0 blocks)
      list(GET room 1 block_size)
      math(EXPR taken "${blocks} * ${block_size} - ${free_kb} * 1024")
      if(taken GREATER 0)
        execute_process(COMMAND fallocate -l ${taken} ${dir}/filler)
      endif()
    endif()
    file(GLOB before RELATIVE ${dir} ${dir}/*)
    set(run ${command})
    string(REPLACE "<DIR>" "${dir}" run "${run}")
    string(REPLACE "," ";" run "${run}")
    if(step MATCHES "limit$" OR step STREQUAL "mid_way")
      set(run prlimit --fsize=${limit} -- ${run})
    endif()
    if(as_other)
      set(run setpriv --reuid=65534 --regid=65534 --clear-groups -- ${run})
    endif()
    execute_process(COMMAND ${run} TIMEOUT 120 RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    file(GLOB after RELATIVE ${dir} ${dir}/*)
    file(READ ${watched} now)
    unmount_all(${mounts})
    if(step MATCHES "limit$" OR step STREQUAL "mid_way")
      set(why "the file grows too large")
    elseif(step MATCHES "full$")
      set(why "the disk is full")
    elseif(step STREQUAL "rename")
      set(why "it is a mount point")
    else()
      set(why "it is read-only")
    endif()
    string(REPLACE "." "\\." pattern "${target}")
    expect_refused("${name}" "${status}" "${expected_status}" "${errors}"
      "Cannot write the file \"[^\"\n]*/${pattern}\": ${why}\\." "${now}" "${old}")
    if(NOT after STREQUAL before)
      message(FATAL_ERROR "${name}: the folder held ${before}, now ${after}")
    endif()
  endforeach()
endforeach()

# A text export whose first frame fails, in a folder that takes no new file: the earlier export
# of that frame was emptied when it was opened.
if(uid STREQUAL "0")
  set(dir ${OUT}/text-in-place)
  file(MAKE_DIRECTORY ${dir}/doc)
  get_filename_component(source_dir ${TEXT_DOCUMENT} DIRECTORY)
  get_filename_component(text_name ${TEXT_DOCUMENT} NAME_WE)
  file(READ ${TEXT_DOCUMENT} text)
  string(REGEX REPLACE "\\$DATAFILE,\\./([^\r\n]*)" "$DATAFILE,${source_dir}/\\1" text "${text}")
  file(WRITE ${dir}/doc/${text_name}.Korva "${text}")
  # Every file of the run there already, the other user's, the first frame's holding known bytes.
  execute_process(COMMAND ${RENDER} --export text ${dir}/doc/${text_name}.Korva ${dir}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "text in place: the first run failed:\n${errors}")
  endif()
  string(REPLACE "${TEXT_FROM}" "${TEXT_TO}" text "${text}")
  file(WRITE ${dir}/doc/${text_name}.Korva "${text}")
  file(WRITE ${dir}/${text_name}_Frame-1.TXT "${old}")
  file(GLOB written ${dir}/*.*)
  foreach(file IN LISTS written)
    execute_process(COMMAND chown 65534:65534 ${file})
  endforeach()
  execute_process(COMMAND setpriv --reuid=65534 --regid=65534 --clear-groups --
    ${RENDER} --export text ${dir}/doc/${text_name}.Korva ${dir}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  file(READ ${dir}/${text_name}_Frame-1.TXT now)
  expect_refused("text in place" "${status}" 1 "${errors}" "error in frame-1\n" "${now}" "${old}")
else()
  list(APPEND skipped "text in place (root)")
endif()

# A print stopped by the size limit, in a folder that takes no new file: the earlier PDF was
# emptied before the printer wrote.
if(uid STREQUAL "0")
  set(dir ${OUT}/print-in-place)
  file(MAKE_DIRECTORY ${dir}/pages)
  file(WRITE ${dir}/job.pdf "${old}")
  execute_process(COMMAND chown 65534:65534 ${dir}/job.pdf ${dir}/pages)
  execute_process(COMMAND setpriv --reuid=65534 --regid=65534 --clear-groups -- prlimit --fsize=8000 --
    ${RENDER} --print ${dir}/job.pdf ${DOCUMENT} ${dir}/pages
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  file(READ ${dir}/job.pdf now)
  expect_refused("print in place" "${status}" 1 "${errors}"
    "Print error: cannot write the file \"[^\"\n]*/job\\.pdf\": the file grows too large\\." "${now}" "${old}")
else()
  list(APPEND skipped "print in place (root)")
endif()

# Descriptors by name, and standard output under any of its names: the file written there holds
# that file alone, the tool's own lines going to standard error, whether standard output is a
# pipe or a file the shell opened (not replaced); a descriptor not open is refused. The shell
# sets up the descriptors ("exec 3>&1" and the like) before the tool starts.
# name | the shell's setup | the command, "," between arguments | status | what standard output
# holds (a pattern; PNG: a whole PNG picture) | a pattern standard error matches
set(descriptor_cases
  "mesh_out_stdout||<MESH>,--mesh,--out,/dev/stdout,<DRAWING>|0|^nodes [0-9]+\n[-0-9. e\n]*cells [0-9]+\n[0-9 \n]*$|problems 0\n"
  "mesh_out_dash||<MESH>,--mesh,--out,-,<DRAWING>|0|^nodes [0-9]+\n[-0-9. e\n]*cells [0-9]+\n[0-9 \n]*$|problems 0\n"
  "mesh_out_fd_1||<MESH>,--out,/dev/fd/1,<DRAWING>|0|^nodes [0-9]+\n[-0-9. e\n]*cells [0-9]+\n[0-9 \n]*$|problems 0\n"
  "mesh_out_proc_self||<MESH>,--out,/proc/self/fd/1,<DRAWING>|0|^nodes [0-9]+\n[-0-9. e\n]*cells [0-9]+\n[0-9 \n]*$|problems 0\n"
  "mesh_out_shared_descriptor|exec 3>&1|<MESH>,--mesh,--out,/dev/fd/3,<DRAWING>|0|^nodes [0-9]+\n[-0-9. e\n]*cells [0-9]+\n[0-9 \n]*$|problems 0\n"
  "mesh_png_stdout||<MESH>,--png,/dev/stdout,<DRAWING>|0|PNG|problems 0\n"
  "mesh_png_dash||<MESH>,--png,-,<DRAWING>|0|PNG|problems 0\n"
  "mesh_out_other_descriptor|exec 3>&2|<MESH>,--mesh,--out,/dev/fd/3,<DRAWING>|0|^problems 0\n.*\nmesh nodes [^\n]*\n.*points |nodes [0-9]+\n"
  "mesh_out_stdout_closed|exec >&-|<MESH>,--mesh,--out,/dev/stdout,<DRAWING>|2|^$|korva-mesh: cannot write \"/dev/stdout\": standard output is closed\n$"
  "render_save_stdout||<RENDER>,--save,/dev/stdout,<DOC>,<OUT>/saved-pages|0|^[^\n]*\\$KORVA,|page 1 frame 0 kind 0\n"
  "render_print_stdout||<RENDER>,--print,/dev/stdout,<DOC>,<OUT>/printed-pages|0|^%PDF-|page 1 frame 0 kind 0\n"
  "render_print_not_open|exec 9>&-|<RENDER>,--print,/dev/fd/9,<DOC>,<OUT>/printed-pages|1|^$|Print error: cannot write the file \"/dev/fd/9\": its descriptor is not open\\.")
foreach(entry IN LISTS descriptor_cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 setup)
  list(GET fields 2 command)
  list(GET fields 3 expected_status)
  list(GET fields 4 expected_output)
  list(GET fields 5 expected_errors)
  expand_tool_placeholders(command)
  string(REPLACE "," ";" command "${command}")
  # Into a pipe and into a file the shell opened.
  foreach(into pipe file)
    file(WRITE ${OUT}/redirected "")
    if(into STREQUAL "pipe")
      execute_process(COMMAND sh -c "${setup}
exec \"$@\"" sh ${command} COMMAND cat
        RESULTS_VARIABLE statuses OUTPUT_FILE ${OUT}/redirected ERROR_VARIABLE errors)
      list(GET statuses 0 status)
    else()
      execute_process(COMMAND sh -c "${setup}
exec \"$@\"" sh ${command}
        RESULT_VARIABLE status OUTPUT_FILE ${OUT}/redirected ERROR_VARIABLE errors)
    endif()
    set(matched FALSE)
    if(expected_output STREQUAL "PNG")
      set(output "(a picture)")
      file(SIZE ${OUT}/redirected size)
      if(size GREATER 16)
        file(READ ${OUT}/redirected head LIMIT 8 HEX)
        math(EXPR tail_at "${size} - 8")
        file(READ ${OUT}/redirected tail OFFSET ${tail_at} HEX)
        if(head STREQUAL "89504e470d0a1a0a" AND tail STREQUAL "49454e44ae426082")
          set(matched TRUE)
        endif()
      endif()
    else()
      file(READ ${OUT}/redirected output)
      if(output MATCHES "${expected_output}")
        set(matched TRUE)
      endif()
    endif()
    if(NOT status STREQUAL expected_status OR NOT matched OR NOT errors MATCHES "${expected_errors}")
      message(FATAL_ERROR "${name}, into a ${into}: exit status ${status}, expected ${expected_status}\n"
        "--- standard output:\n${output}\n--- standard error:\n${errors}")
    endif()
  endforeach()
endforeach()

if(skipped)
  string(REPLACE ";" ", " skipped "${skipped}")
  message("SKIPPED in part: ${skipped}")
endif()
