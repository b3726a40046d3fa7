# Writes text to file only when it changes, so that a reconfigure rebuilds nothing needlessly.
include_guard(GLOBAL)

function(tarvik_write_if_changed file text)
  set(old "")
  if(EXISTS ${file})
    file(READ ${file} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${file} "${text}")
  endif()
endfunction()
