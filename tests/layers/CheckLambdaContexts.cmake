# Fails when a connection to a lambda names no context object, naming each place:
# without one, the lambda outlives what it captured once that is gone (it still runs
# when the sender emits, or when the timer fires after its test has ended), and it
# runs in whichever thread emits. Looked for: connect(sender, signal, [...]) and
# singleShot(time, [...]), whose arguments hold at most one level of parentheses.
#
#   cmake -DROOT=<source folder> -P CheckLambdaContexts.cmake
cmake_minimum_required(VERSION 3.25)

get_filename_component(ROOT ${ROOT} ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE ${ROOT}
     ${ROOT}/main/*.h ${ROOT}/main/*.cpp ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp
     ${ROOT}/clip/*.h ${ROOT}/clip/*.cpp ${ROOT}/host/*.h ${ROOT}/host/*.cpp
     ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp)
list(FILTER sources EXCLUDE REGEX "^tests/layers/")
list(SORT sources)

set(argument "([^,;(){}]|\\([^(){}]*\\))+")
set(lambda "[ \n]*\\[")
set(contextless "(^|[^A-Za-z0-9_])(connect\\(${argument},${argument},${lambda}|singleShot\\(${argument},${lambda})")
set(offences)
foreach(source IN LISTS sources)
  file(READ ${ROOT}/${source} text)
  set(base 1)
  while(TRUE)
    string(REGEX MATCH "${contextless}" found "${text}")
    if(NOT found)
      break()
    endif()
    string(FIND "${text}" "${found}" at)
    string(LENGTH "${found}" length)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${text}" 0 ${at} before)
    string(SUBSTRING "${text}" 0 ${after} read)
    string(SUBSTRING "${text}" ${after} -1 text)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks ahead)
    math(EXPR line "${base} + ${ahead}")
    list(APPEND offences "${source}:${line}")
    string(REGEX MATCHALL "\n" breaks "${read}")
    list(LENGTH breaks ahead)
    math(EXPR base "${base} + ${ahead}")
  endwhile()
endforeach()
if(offences)
  list(JOIN offences "\n  " places)
  message(FATAL_ERROR "a connection to a lambda names no context object (the receiver whose life bounds it):\n  ${places}")
endif()
