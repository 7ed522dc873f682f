# The three tools' command lines as users of command-line tools expect them, run without
# XDG_RUNTIME_DIR (as root, cron and containers run them): --help prints the usage and --version
# the version on standard output with status 0 and do nothing else; options stand anywhere,
# --opt=value is --opt value and -- ends the options; the first wrong word in the order given (an
# unknown option, one that starts with a single dash too, an option without its value, a value it
# does not take with what it takes, an output named twice, names missing or too many) is named
# on standard error before the usage, status 2, nothing written; every number option takes whole
# numbers in decimal digits alone; an option that changes nothing in the run is said on standard
# error, the status, standard output and files as without it. Standard error holds only the
# tools' own lines, each starting with the tool's name, in every case.
#   RENDER, MESH, DUMP (the tools), ONLY (the one whose cases run), DOCUMENT (a one-page document), DRAWING (a drawing that
#   meshes), SCRIPT and DATA (a format script and its data), OUT (a scratch folder)
cmake_policy(SET CMP0007 NEW)
file(REMOVE_RECURSE ${OUT})

# The usage: its first line, the line of --help and the exit statuses.
set(render_usage "usage: korva-render \\[--dpi N\\][^\n]*\n.*  --help, -h [^\n]*\n.*Exit status 0")
set(version " \\(Korva\\) Version [0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+\n$")
set(mesh_usage "usage: korva-mesh \\[--check\\][^\n]*\n.*--help, -h: [^\n]*\n.*Exit status 0")
set(dump_usage "usage: korva-dump \\[--encoding N\\][^\n]*\n.*  --help, -h [^\n]*\n.*Exit status 0")

# A ";" in a pattern is written "[;]", which a list does not split at.
# name | tool | arguments, separated by "," (<OUT>: the case's own folder) | status | standard
# output | standard error (regular expressions) | for a note: the same run without the option,
# which must print and write the same
set(cases
  # --help, -h: the usage on standard output, whatever else the line holds, and nothing done.
  "render_help|RENDER|--help|0|^${render_usage}|^$|"
  "render_h|RENDER|-h|0|^${render_usage}|^$|"
  "render_help_among_others|RENDER|--dpix,3,<DOC>,<OUT>,--help|0|^${render_usage}|^$|"
  "mesh_help|MESH|--help|0|^${mesh_usage}|^$|"
  "mesh_h_after_file|MESH|--variant,1,<DRAWING>,-h|0|^${mesh_usage}|^$|"
  "dump_help|DUMP|--help|0|^${dump_usage}|^$|"
  "dump_help_after_wrong_value|DUMP|--encoding,9,--help,<SCRIPT>|0|^${dump_usage}|^$|"
  # An option's value is no --help.
  "dump_help_as_a_value|DUMP|--encoding,--help,<SCRIPT>|2|^$|^korva-dump: --encoding does not take \"--help\": it takes 0 to 6\n${dump_usage}|"
  # Unknown options, Qt's own included: Qt takes none of the tools' arguments.
  "render_unknown|RENDER|--dpix,3,<DOC>,<OUT>|2|^$|^korva-render: unknown option \"--dpix\"\n${render_usage}|"
  "render_qt_option|RENDER|--reverse,<DOC>,<OUT>|2|^$|^korva-render: unknown option \"--reverse\"\n${render_usage}|"
  "mesh_unknown|MESH|--varient,1,<DRAWING>|2|^$|^korva-mesh: unknown option \"--varient\"\n${mesh_usage}|"
  "mesh_qt_option|MESH|--platform,minimal,<DRAWING>|2|^$|^korva-mesh: unknown option \"--platform\"\n${mesh_usage}|"
  "dump_unknown|DUMP|--sumary,<SCRIPT>|2|^$|^korva-dump: unknown option \"--sumary\"\n${dump_usage}|"
  # A value that Qt would read as one of its own options is the tool's: here the name of the
  # saved document and of the mesh file.
  "render_qt_word_as_a_value|RENDER|--save,-platform,<DOC>,<OUT>|0|^page 1 frame 0 kind 0\n$|^$|"
  "mesh_qt_word_as_a_value|MESH|--out,-platform,<DRAWING>|0|^problems 0\n|^$|"
  # Options without their value.
  "render_lacking_value|RENDER|--dpi|2|^$|^korva-render: --dpi needs a value: it takes 1 to 2400\n${render_usage}|"
  "mesh_lacking_value|MESH|--variant|2|^$|^korva-mesh: --variant needs a value: it takes 1, 2 or 3\n${mesh_usage}|"
  "dump_lacking_value|DUMP|<SCRIPT>,--encoding|2|^$|^korva-dump: --encoding needs a value: it takes 0 to 6\n${dump_usage}|"
  # Values refused, with what is taken.
  "render_dpi|RENDER|--dpi,0,<DOC>,<OUT>|2|^$|^korva-render: --dpi does not take \"0\": it takes 1 to 2400\n${render_usage}|"
  "render_export|RENDER|--export,tiff,<DOC>,<OUT>|2|^$|^korva-render: --export does not take \"tiff\": it takes bmp, jpeg, gif, gif-animation, ps, avi or text\n${render_usage}|"
  "render_range|RENDER|--export,bmp,--range,2-1,<DOC>,<OUT>|2|^$|^korva-render: --range does not take \"2-1\": it takes FROM-TO or FROM-TO/STEP, whole numbers: FROM and STEP from 1, TO not below FROM\n${render_usage}|"
  "render_quality|RENDER|--export,jpeg,--quality,101,<DOC>,<OUT>|2|^$|^korva-render: --quality does not take \"101\": it takes 0 to 100\n${render_usage}|"
  "render_width|RENDER|--export,avi,--width,0,<DOC>,<OUT>|2|^$|^korva-render: --width does not take \"0\": it takes 1 to 32767\n${render_usage}|"
  "render_height|RENDER|--export,avi,--height,x,<DOC>,<OUT>|2|^$|^korva-render: --height does not take \"x\": it takes 1 to 32767\n${render_usage}|"
  "render_fps|RENDER|--export,avi,--fps,0,<DOC>,<OUT>|2|^$|^korva-render: --fps does not take \"0\": it takes 1 to 1000000\n${render_usage}|"
  "render_compressor|RENDER|--export,avi,--compressor,xvid,<DOC>,<OUT>|2|^$|^korva-render: --compressor does not take \"xvid\": it takes dib or mjpg\n${render_usage}|"
  "mesh_variant|MESH|--variant,4,<DRAWING>|2|^$|^korva-mesh: --variant does not take \"4\": it takes 1, 2 or 3\n${mesh_usage}|"
  "mesh_stop_after|MESH|--stop-after,mesh,<DRAWING>|2|^$|^korva-mesh: --stop-after does not take \"mesh\": it takes check or rough\n${mesh_usage}|"
  "dump_encoding|DUMP|--encoding,9,<SCRIPT>,<DATA>|2|^$|^korva-dump: --encoding does not take \"9\": it takes 0 to 6\n${dump_usage}|"
  # Names missing or too many.
  "render_no_outdir|RENDER|<DOC>|2|^$|^korva-render: OUTDIR is missing\n${render_usage}|"
  "render_extra_name_first|RENDER|<DOC>,<OUT>,x,--dpix|2|^$|^korva-render: 3 names given \\([^\n]*\\)[;] it takes DOCUMENT and OUTDIR\n${render_usage}|"
  "mesh_no_file|MESH|--mesh|2|^$|^korva-mesh: FILE is missing\n${mesh_usage}|"
  "dump_too_many|DUMP|<SCRIPT>,<DATA>,<DATA>|2|^$|^korva-dump: 3 names given \\([^\n]*\\)[;] it takes SCRIPT and DATA\n${dump_usage}|"
  # The first wrong word in the order given is the one told.
  "render_value_before_missing_name|RENDER|--dpi,<DOC>,<OUT>|2|^$|^korva-render: --dpi does not take \"[^\"]*normal\\.Korva\": it takes 1 to 2400\n${render_usage}|"
  "dump_help_refused_as_a_value_alone|DUMP|--encoding,--help|2|^$|^korva-dump: --encoding does not take \"--help\": it takes 0 to 6\n${dump_usage}|"
  "dump_value_before_missing_name|DUMP|--encoding,9|2|^$|^korva-dump: --encoding does not take \"9\": it takes 0 to 6\n${dump_usage}|"
  "mesh_unknown_before_missing_name|MESH|-x|2|^$|^korva-mesh: unknown option \"-x\"\n${mesh_usage}|"
  # A word that starts with a dash is an option; after -- it is a name, and - is one anyway.
  "dump_single_dash|DUMP|-s,<SCRIPT>|2|^$|^korva-dump: unknown option \"-s\"\n${dump_usage}|"
  "mesh_dash_word_after_double_dash|MESH|--,-x|2|^$|^korva-mesh: cannot read -x: it does not exist\n$|"
  "render_double_dash|RENDER|--,<DOC>,<OUT>|0|^page 1 frame 0 kind 0\n$|^$|<DOC>,<OUT>"
  "mesh_flag_with_value|MESH|--check=yes,<DRAWING>|2|^$|^korva-mesh: --check takes no value\n${mesh_usage}|"
  # --opt=value, and options after the names, as the same run written the usual way.
  "render_option_after_names|RENDER|<DOC>,<OUT>,--dpi,3|0|^page 1 frame 0 kind 0\n$|^$|--dpi,3,<DOC>,<OUT>"
  "render_equals|RENDER|--dpi=3,--export=bmp,<DOC>,<OUT>|0|^page 1 frame 0 kind 0\n$|^$|--dpi,3,--export,bmp,<DOC>,<OUT>"
  "mesh_equals|MESH|<DRAWING>,--variant=1,--out=<OUT>/m.out|0|^problems 0\n|^$|--variant,1,--out,<OUT>/m.out,<DRAWING>"
  "dump_equals|DUMP|<SCRIPT>,--summary,--encoding=0,<DATA>|0|^result 0\n|^$|--summary,--encoding,0,<SCRIPT>,<DATA>"
  # One reader for every number: whole numbers in decimal digits, within the range.
  "render_dpi_sign|RENDER|--dpi,+5,<DOC>,<OUT>|2|^$|^korva-render: --dpi does not take \"\\+5\": it takes 1 to 2400\n${render_usage}|"
  "render_dpi_leading_zero|RENDER|--dpi,05,<DOC>,<OUT>|2|^$|^korva-render: --dpi does not take \"05\": it takes 1 to 2400\n${render_usage}|"
  "render_dpi_space|RENDER|--dpi, 5,<DOC>,<OUT>|2|^$|^korva-render: --dpi does not take \" 5\": it takes 1 to 2400\n${render_usage}|"
  "render_dpi_fraction|RENDER|--dpi,200.9,<DOC>,<OUT>|2|^$|^korva-render: --dpi does not take \"200\\.9\": it takes 1 to 2400\n${render_usage}|"
  "render_quality_trailing_space|RENDER|--export,jpeg,--quality,5 ,<DOC>,<OUT>|2|^$|^korva-render: --quality does not take \"5 \": it takes 0 to 100\n${render_usage}|"
  "render_range_sign|RENDER|--export,bmp,--range,+1-1,<DOC>,<OUT>|2|^$|^korva-render: --range does not take \"\\+1-1\"|"
  "mesh_variant_sign|MESH|--variant,+1,<DRAWING>|2|^$|^korva-mesh: --variant does not take \"\\+1\": it takes 1, 2 or 3\n${mesh_usage}|"
  "mesh_variant_leading_zero|MESH|--variant,01,<DRAWING>|2|^$|^korva-mesh: --variant does not take \"01\": it takes 1, 2 or 3\n${mesh_usage}|"
  "dump_encoding_sign|DUMP|--encoding,+3,<SCRIPT>,<DATA>|2|^$|^korva-dump: --encoding does not take \"\\+3\": it takes 0 to 6\n${dump_usage}|"
  "dump_encoding_leading_zero|DUMP|--encoding,03,<SCRIPT>,<DATA>|2|^$|^korva-dump: --encoding does not take \"03\": it takes 0 to 6\n${dump_usage}|"
  # An output named twice would write only the second; other options keep the last value.
  "render_print_twice|RENDER|--print,<OUT>/a1.pdf,--print,<OUT>/a2.pdf,<DOC>,<OUT>|2|^$|^korva-render: --print is given twice: \"[^\"]*/a1\\.pdf\" and \"[^\"]*/a2\\.pdf\"\n${render_usage}|"
  "render_save_twice|RENDER|--save,<OUT>/s.Korva,--save=<OUT>/s.Korva,<DOC>,<OUT>|2|^$|^korva-render: --save is given twice|"
  "mesh_png_twice|MESH|--png,<OUT>/a.png,--png,<OUT>/b.png,<DRAWING>|2|^$|^korva-mesh: --png is given twice: \"[^\"]*/a\\.png\" and \"[^\"]*/b\\.png\"\n${mesh_usage}|"
  "render_dpi_twice|RENDER|--dpi,3,--dpi,96,<DOC>,<OUT>|0|^page 1 frame 0 kind 0\n$|^$|<DOC>,<OUT>"
  # --version: what the window's About box shows.
  "render_version|RENDER|--version,--dpix|0|^korva-render${version}|^$|"
  "mesh_version|MESH|--version|0|^korva-mesh${version}|^$|"
  "dump_version|DUMP|<SCRIPT>,--version|0|^korva-dump${version}|^$|"
  # - is standard output for a file written: the PDF there, the page lines on standard error.
  "render_print_standard_output|RENDER|--print,-,<DOC>,<OUT>|0|^%PDF-|^page 1 frame 0 kind 0\n$|"
  # A drawing or a script named by a descriptor not open for reading is refused, never waited on.
  "mesh_drawing_on_standard_output|MESH|/dev/stdout|2|^$|^korva-mesh: cannot read /dev/stdout: its descriptor is not open for reading\n$|"
  # Why a name cannot be read.
  "dump_script_folder|DUMP|<OUT>|2|^$|^korva-dump: cannot read [^\n]*: it is a folder\n$|"
  "dump_script_missing|DUMP|<OUT>/nosuch.fmt|2|^$|^korva-dump: cannot read [^\n]*/nosuch\\.fmt: it does not exist\n$|"
  "dump_script_device|DUMP|/dev/null/x|2|^$|^korva-dump: cannot read /dev/null/x: not a directory\n$|"
  # Notes on options that change nothing in the run.
  "render_fps_alone|RENDER|--fps,10,<DOC>,<OUT>|0|^page 1 frame 0 kind 0\n$|^korva-render: --fps has no effect without --export avi\n$|<DOC>,<OUT>"
  "render_range_alone|RENDER|--range,1-1,--compressor,mjpg,<DOC>,<OUT>|0|^page 1 frame 0 kind 0\n$|^korva-render: --range has no effect without --export bmp, jpeg, gif, gif-animation, ps or avi\nkorva-render: --compressor has no effect without --export avi\n$|<DOC>,<OUT>"
  "render_quality_bmp|RENDER|--export,bmp,--quality,5,<DOC>,<OUT>|0|^page 1 frame 0 kind 0\n$|^korva-render: --quality has no effect without --export jpeg, or --export avi with --compressor mjpg\n$|--export,bmp,<DOC>,<OUT>"
  "render_quality_full_frames|RENDER|--export,avi,--width,64,--height,48,--quality,5,<DOC>,<OUT>|0|^page 1 frame 0 kind 0\n$|^korva-render: --quality has no effect without --export jpeg, or --export avi with --compressor mjpg\n$|--export,avi,--width,64,--height,48,<DOC>,<OUT>"
  "render_dpi_ps|RENDER|--export,ps,--dpi,50,<DOC>,<OUT>|0|^page 1 frame 0 kind 0\n$|^korva-render: --dpi has no effect with --export ps\n$|--export,ps,<DOC>,<OUT>"
  "render_dpi_avi|RENDER|--export,avi,--width,64,--height,48,--dpi,50,<DOC>,<OUT>|0|^page 1 frame 0 kind 0\n$|^korva-render: --dpi has no effect with --export avi\n$|--export,avi,--width,64,--height,48,<DOC>,<OUT>"
  "mesh_variant_rough|MESH|--variant,2,--stop-after,rough,--out,<OUT>/m.out,<DRAWING>|0|^problems 0\n|^korva-mesh: --variant has no effect with --stop-after rough\n$|--mesh,--out,<OUT>/m.out,<DRAWING>"
  "mesh_rough_alone|MESH|--mesh,--stop-after,rough,--out,<OUT>/m.out,<DRAWING>|0|^problems 0\n|^korva-mesh: --stop-after rough has no effect without --variant\n$|--mesh,--out,<OUT>/m.out,<DRAWING>"
  "mesh_out_check|MESH|--out,<OUT>/m.out,--stop-after,check,<DRAWING>|0|^problems 0\n|^korva-mesh: --out has no effect with --stop-after check\n$|--check,<DRAWING>"
  "mesh_stop_without_mesh|MESH|--check,--stop-after,check,<DRAWING>|0|^problems 0\n|^korva-mesh: --stop-after has no effect without --mesh, --variant, --png or --out\n$|--check,<DRAWING>"
  "dump_without_data|DUMP|--summary,--encoding,3,<SCRIPT>|0|^result 0\ncode |^korva-dump: --encoding has no effect without DATA\nkorva-dump: --summary has no effect without DATA\n$|<SCRIPT>"
  # Options that take effect say nothing; standard error stays empty, Qt's word on the
  # runtime folder included.
  "render_quality_jpeg|RENDER|--export,jpeg,--quality,5,<DOC>,<OUT>|0|^page 1 frame 0 kind 0\n$|^$|"
  "render_quality_mjpg|RENDER|--export,avi,--width,64,--height,48,--compressor,mjpg,--quality,5,<DOC>,<OUT>|0|^page 1 frame 0 kind 0\n$|^$|"
  "render_print|RENDER|--print,<OUT>/p.pdf,<DOC>,<OUT>|0|^page 1 frame 0 kind 0\n$|^$|"
  "mesh_variant_out|MESH|--variant,1,--out,<OUT>/m.out,<DRAWING>|0|^problems 0\n|^$|"
  "dump_data|DUMP|--summary,--encoding,0,<SCRIPT>,<DATA>|0|^result 0\n|^$|")

function(run tool args folder status_var output_var errors_var)
  string(REPLACE "," ";" args "${args}")
  list(TRANSFORM args REPLACE "<DOC>" "${DOCUMENT}")
  list(TRANSFORM args REPLACE "<DRAWING>" "${DRAWING}")
  list(TRANSFORM args REPLACE "<SCRIPT>" "${SCRIPT}")
  list(TRANSFORM args REPLACE "<DATA>" "${DATA}")
  list(TRANSFORM args REPLACE "<OUT>" "${folder}")
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_RUNTIME_DIR ${${tool}} ${args}
    WORKING_DIRECTORY ${folder} TIMEOUT 300
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  set(${status_var} "${status}" PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
  set(${errors_var} "${errors}" PARENT_SCOPE)
endfunction()

# The files a run left in its folder, each with its hash; a PDF holds the time it was made.
function(written folder result)
  file(GLOB_RECURSE files RELATIVE ${folder} ${folder}/*)
  list(SORT files)
  set(listed "")
  foreach(file IN LISTS files)
    if(file MATCHES "\\.pdf$")
      list(APPEND listed "${file}")
    else()
      file(SHA256 ${folder}/${file} hash)
      list(APPEND listed "${file}:${hash}")
    endif()
  endforeach()
  set(${result} "${listed}" PARENT_SCOPE)
endfunction()

set(failures "")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 tool)
  list(GET fields 2 args)
  list(GET fields 3 expected_status)
  list(GET fields 4 expected_output)
  list(GET fields 5 expected_errors)
  list(GET fields 6 reference)
  if(NOT tool STREQUAL ONLY)
    continue()
  endif()
  set(folder ${OUT}/${name})
  run(${tool} "${args}" ${folder} status output errors)
  if(NOT status STREQUAL expected_status OR NOT output MATCHES "${expected_output}"
     OR NOT errors MATCHES "${expected_errors}")
    string(APPEND failures "${name}: status ${status}, expected ${expected_status}\n"
      "--- standard output:\n${output}--- standard error:\n${errors}---\n")
    continue()
  endif()
  written(${folder} files)
  if(reference)
    # The same run without the option: the same status, lines and files.
    set(reference_folder ${OUT}/${name}-without)
    run(${tool} "${reference}" ${reference_folder} reference_status reference_output reference_errors)
    written(${reference_folder} reference_files)
    string(REPLACE "${reference_folder}" "${folder}" reference_output "${reference_output}")
    if(NOT status STREQUAL reference_status OR NOT output STREQUAL reference_output
       OR NOT files STREQUAL reference_files)
      string(APPEND failures "${name}: differs from the run without the option: status ${status} and "
        "${reference_status}, files ${files} and ${reference_files}\n--- output:\n${output}--- without:\n"
        "${reference_output}---\n")
    endif()
  elseif((NOT status STREQUAL "0" OR name MATCHES "help") AND files)
    string(APPEND failures "${name}: wrote ${files}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
file(REMOVE_RECURSE ${OUT})
