# Fails when an #include of the program runs up the order of its layers:
#
#   platform < transfer, settings, format < resolve, streams < queue < listview, monitor < shell, cli
#
# A folder includes its own headers and those of lower layers, never a peer's or
# a higher one's; clip/ and host/ include only platform/ and themselves; no program code includes tests/
# or bench/. Includes are rooted ("queue/QueueRunner.h"): a bare "Foo.h" hides
# the layer it reaches and fails too. tests/, bench/ and fuzz/ may include anything.
#
#   cmake -DROOT=<source folder> -P CheckIncludes.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P CheckIncludes.cmake")
endif()

get_filename_component(ROOT ${ROOT} ABSOLUTE)

set(rank_platform 0)
set(rank_transfer 1)
set(rank_settings 1)
set(rank_format 1)
set(rank_resolve 2)
set(rank_streams 2)
set(rank_queue 3)
set(rank_listview 4)
set(rank_monitor 4)
set(rank_shell 5)
set(rank_cli 5)
# Headers generated from the face: its Theme's colours and its size, data that the grid and the window may read.
set(generated face/ThemeColours.h face/FaceSize.h)

file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/main/*.h ${ROOT}/main/*.cpp ${ROOT}/platform/*.h
     ${ROOT}/platform/*.cpp ${ROOT}/clip/*.h ${ROOT}/clip/*.cpp ${ROOT}/host/*.h ${ROOT}/host/*.cpp)
list(SORT sources)
set(offences)
set(checked 0)
foreach(source IN LISTS sources)
  string(REPLACE "/" ";" folders ${source})
  list(GET folders 0 top)
  if(top STREQUAL "main")
    list(GET folders 1 layer)
  else()
    set(layer ${top})
  endif()
  file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
    math(EXPR checked "${checked} + 1")
    if(included IN_LIST generated)
      continue()
    endif()
    if(NOT included MATCHES "/")
      list(APPEND offences "${source}: \"${included}\" is not rooted at a layer")
      continue()
    endif()
    string(REGEX REPLACE "/.*" "" target "${included}")
    if(target STREQUAL layer)
      continue()
    endif()
    if(layer STREQUAL "clip" OR layer STREQUAL "host")
      if(NOT target STREQUAL "platform")
        list(APPEND offences "${source}: ${layer}/ includes platform/ only, not \"${included}\"")
      endif()
      continue()
    endif()
    if(NOT DEFINED rank_${target} OR NOT DEFINED rank_${layer})
      list(APPEND offences "${source}: \"${included}\" is in no layer that ${layer}/ may include")
      continue()
    endif()
    if(NOT rank_${target} LESS rank_${layer})
      list(APPEND offences "${source}: ${layer}/ may not include \"${included}\", which is not below it")
    endif()
  endforeach()
endforeach()

if(offences)
  list(JOIN offences "\n  " text)
  message(FATAL_ERROR "includes that run up the layers:\n  ${text}")
endif()
message(STATUS "${checked} includes in the order of the layers")
