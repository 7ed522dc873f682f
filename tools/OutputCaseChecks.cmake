# Included by the tools' output case scripts.
# A run that had to fail: its exit status, a message on standard error matching pattern, and the
# bytes of the file it must have left alone (content) equal to what was there before (kept).
function(expect_refused name status expected_status errors pattern content kept)
  if(NOT status STREQUAL expected_status)
    message(FATAL_ERROR "${name}: exit status ${status}, expected ${expected_status}\n${errors}")
  endif()
  if(NOT errors MATCHES "${pattern}")
    message(FATAL_ERROR "${name}: the message does not match \"${pattern}\":\n${errors}")
  endif()
  if(NOT content STREQUAL kept)
    message(FATAL_ERROR "${name}: the file it must leave alone changed:\n${content}")
  endif()
endfunction()

# Puts the tools, the document, the drawing and the output folder in place of <RENDER>, <MESH>,
# <DOC>, <DRAWING> and <OUT> in the command held by the variable named var.
macro(expand_tool_placeholders var)
  string(REPLACE "<RENDER>" "${RENDER}" ${var} "${${var}}")
  string(REPLACE "<MESH>" "${MESH}" ${var} "${${var}}")
  string(REPLACE "<DOC>" "${DOCUMENT}" ${var} "${${var}}")
  string(REPLACE "<DRAWING>" "${DRAWING}" ${var} "${${var}}")
  string(REPLACE "<OUT>" "${OUT}" ${var} "${${var}}")
endmacro()

# Every name under dir with its bytes' digest (folders and links as such).
function(snapshot_of dir var)
  file(GLOB_RECURSE names LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  list(SORT names)
  set(lines "")
  foreach(name IN LISTS names)
    if(IS_SYMLINK ${dir}/${name})
      file(READ_SYMLINK ${dir}/${name} target)
      list(APPEND lines "${name} -> ${target}")
    elseif(IS_DIRECTORY ${dir}/${name})
      list(APPEND lines "${name}/")
    else()
      file(SHA256 ${dir}/${name} digest)
      list(APPEND lines "${name} ${digest}")
    endif()
  endforeach()
  set(${var} "${lines}" PARENT_SCOPE)
endfunction()
