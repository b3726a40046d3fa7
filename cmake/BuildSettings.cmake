# The settings every target of ours builds with, carried by one INTERFACE
# target: the language level, the include roots and the warnings.
#
# Includes are written from the project root or from main/ ("queue/QueueRunner.h",
# "platform/MailboxReceiver.h"), so that every #include shows the layer it reaches.

option(TARVIK_WERROR "Treat compiler warnings as errors (on in scripts/build and CI)" OFF)

add_library(tarvik_build_settings INTERFACE)
target_compile_features(tarvik_build_settings INTERFACE cxx_std_20)
target_include_directories(tarvik_build_settings INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/main)
target_compile_options(tarvik_build_settings INTERFACE -Wall -Wextra)
if(TARVIK_WERROR)
  target_compile_options(tarvik_build_settings INTERFACE -Werror)
endif()
