# Fails when two logging category objects carry one name: a rule set for
# "tarvik.transfer" would then reach only one of them.
#
#   cmake -DROOT=<source folder> -P CheckLogCategories.cmake
cmake_minimum_required(VERSION 3.25)

get_filename_component(ROOT ${ROOT} ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/main/*.cpp ${ROOT}/platform/*.cpp ${ROOT}/clip/*.cpp)
list(SORT sources)
set(offences)
foreach(source IN LISTS sources)
  file(STRINGS ${ROOT}/${source} lines REGEX "Q_LOGGING_CATEGORY\\(")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*Q_LOGGING_CATEGORY\\([^,]*, *\"([^\"]*)\".*" "\\1" name "${line}")
    string(MAKE_C_IDENTIFIER "${name}" key)
    if(DEFINED seen_${key})
      list(APPEND offences "\"${name}\" in ${seen_${key}} and in ${source}")
    else()
      set(seen_${key} ${source})
    endif()
  endforeach()
endforeach()
if(offences)
  list(JOIN offences "\n  " text)
  message(FATAL_ERROR "logging categories made twice:\n  ${text}")
endif()
