# tarvik_face_size(QML HEADER): writes HEADER, a C++ header holding the size of the
# face's root object (its "width:" and "height:" lines, the first ones at the root's
# indentation) as constexpr ints facesize::Width and facesize::Height. The window opens
# at that size, so that the face is laid out where it was designed. Runs at configure
# time; an edit of the QML reconfigures.
include(${CMAKE_CURRENT_LIST_DIR}/WriteIfChanged.cmake)
function(tarvik_face_size qml header)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qml})
  file(STRINGS ${qml} widths REGEX "^    width: *[0-9]+ *$")
  file(STRINGS ${qml} heights REGEX "^    height: *[0-9]+ *$")
  if(NOT widths OR NOT heights)
    message(FATAL_ERROR "${qml}: the root object has no width or height in whole pixels")
  endif()
  list(GET widths 0 width)
  list(GET heights 0 height)
  string(REGEX REPLACE "[^0-9]" "" width "${width}")
  string(REGEX REPLACE "[^0-9]" "" height "${height}")
  file(RELATIVE_PATH source ${CMAKE_SOURCE_DIR} ${qml})
  set(text "#pragma once\n\n// Written by cmake/FaceSize.cmake from ${source}; edit the QML, not this file.\n\nnamespace facesize {\nconstexpr int Width = ${width};\nconstexpr int Height = ${height};\n} // namespace facesize\n")
  tarvik_write_if_changed(${header} "${text}")
endfunction()
