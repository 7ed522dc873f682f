# korva-render refuses sizes and rates that no file can hold, with the reason, status 1 and no
# file written; a video's are refused before the document is read (a missing document is not
# reached). Values beyond an option's range are a wrong command line. The edges that can be made
# are written.
function(refused_with name expected_status expected)
  execute_process(COMMAND ${TOOL} ${ARGN} ${OUT} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors
    TIMEOUT 120)
  if(NOT status STREQUAL "${expected_status}" OR NOT errors MATCHES "${expected}")
    message(FATAL_ERROR "${name}: status ${status}, expected ${expected_status} and \"${expected}\" on stderr:\n${errors}")
  endif()
  file(GLOB written ${OUT}/*)
  if(written)
    message(FATAL_ERROR "${name}: wrote ${written}")
  endif()
  file(REMOVE_RECURSE ${OUT})
endfunction()
function(refused name expected)
  refused_with("${name}" 1 "${expected}" ${ARGN})
endfunction()
function(out_of_range name expected)
  refused_with("${name}" 2 "^korva-render: ${expected}\nusage: " ${ARGN})
endfunction()

set(missing ${OUT}-no-such-document.Korva)
set(too_big "^korva-render: The video would be larger than the 1 GB an AVI file can hold\n$")
set(pixels "^korva-render: A video frame of 20000 x 20000 pixels cannot be made: an image can hold at most 268435456 pixels \\(1 GB\\)\n$")
file(REMOVE_RECURSE ${OUT})
refused("full frames of 16384 x 16384" "${too_big}" --export avi --width 16384 --height 16384 ${missing})
refused("full frames of 16384 x 16384, a real document" "${too_big}" --export avi --width 16384 --height 16384 ${DOCUMENT})
out_of_range("--fps 1000001" "--fps does not take \"1000001\": it takes 1 to 1000000" --export avi --fps 1000001 ${missing})
out_of_range("--fps 2147483647" "--fps does not take \"2147483647\": it takes 1 to 1000000" --export avi --fps 2147483647
  --compressor mjpg ${missing})
out_of_range("100000 x 100000" "--width does not take \"100000\": it takes 1 to 32767" --export avi --width 100000
  --height 100000 --compressor mjpg ${missing})
out_of_range("46341 x 46341" "--width does not take \"46341\": it takes 1 to 32767" --export avi --width 46341
  --height 46341 ${missing})
out_of_range("1 x 2147483647" "--height does not take \"2147483647\": it takes 1 to 32767" --export avi --width 1
  --height 2147483647 --compressor mjpg ${missing})
refused("20000 x 20000 in Motion JPEG" "${pixels}" --export avi --width 20000 --height 20000 --compressor mjpg ${missing})
# A page image beyond the limits names its size, the limit and the resolution that fits.
refused("--dpi 2000" "^korva-render: Cannot make the image of page 1: [0-9]+ x [0-9]+ pixels at 2000 dpi, but an image can hold at most 268435456 pixels \\(1 GB\\); this page fits at up to [0-9]+ dpi\n$"
  --dpi 2000 ${DOCUMENT})

# The fastest rate a file holds is written, with a frame time of 1 microsecond.
execute_process(COMMAND ${TOOL} --export avi --fps 1000000 --width 64 --height 48 ${DOCUMENT} ${OUT}
  RESULT_VARIABLE status ERROR_VARIABLE errors)
get_filename_component(base ${DOCUMENT} NAME_WE)
if(NOT status STREQUAL "0" OR NOT EXISTS ${OUT}/${base}.AVI)
  message(FATAL_ERROR "--fps 1000000: status ${status}, no ${base}.AVI:\n${errors}")
endif()
file(READ ${OUT}/${base}.AVI frame_time OFFSET 32 LIMIT 4 HEX)
if(NOT frame_time STREQUAL "01000000")
  message(FATAL_ERROR "--fps 1000000: frame time ${frame_time}, expected 1 microsecond")
endif()
file(REMOVE_RECURSE ${OUT})
