# Fails when a C++ file of the tree differs from .clang-format, naming each one.
# The include checker's fixture keeps its deliberate include order and is left out.
#
#   cmake -DROOT=<source folder> -DCLANG_FORMAT=<clang-format> -P CheckFormat.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT CLANG_FORMAT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -DCLANG_FORMAT=<clang-format> -P CheckFormat.cmake")
endif()

file(GLOB_RECURSE sources RELATIVE ${ROOT}
     ${ROOT}/main/*.h ${ROOT}/main/*.cpp ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp
     ${ROOT}/clip/*.h ${ROOT}/clip/*.cpp ${ROOT}/host/*.h ${ROOT}/host/*.cpp
     ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp
     ${ROOT}/fuzz/*.h ${ROOT}/fuzz/*.cpp)
list(FILTER sources EXCLUDE REGEX "^tests/(layers/fixture|layers/format-fixture|fixtures)/")
list(SORT sources)
# One run over every file; clang-format names each place that differs as "file:line:col: error".
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror --style=file ${sources}
                WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE found)
set(differing)
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n:]+:[0-9]+:[0-9]+: error" places "${found}")
  foreach(place IN LISTS places)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error$" "" file "${place}")
    list(APPEND differing ${file})
  endforeach()
  list(REMOVE_DUPLICATES differing)
  if(NOT differing)
    message(FATAL_ERROR "clang-format failed:\n${found}")
  endif()
endif()
list(LENGTH sources checked)
if(differing)
  list(JOIN differing "\n  " listed)
  message(FATAL_ERROR "These files differ from .clang-format (run clang-format -i on them):\n  ${listed}")
endif()
message(STATUS "${checked} files follow .clang-format")
