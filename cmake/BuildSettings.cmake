# The settings every target of ours builds with, carried by one INTERFACE
# target: the language level, the include roots and the warnings.
#
# Includes are written from the project root or from main/ ("queue/QueueRunner.h",
# "platform/MailboxReceiver.h"), so that every #include shows the layer it reaches.

# Off by default, so that a packager's newer compiler with new warnings is not
# stopped; scripts/build (and so CI) turns it on.
option(TARVIK_WERROR "Treat compiler warnings as errors (on in scripts/build and CI)" OFF)

add_library(tarvik_build_settings INTERFACE)
target_compile_features(tarvik_build_settings INTERFACE cxx_std_20)
target_include_directories(tarvik_build_settings INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/main)
target_compile_options(tarvik_build_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
# Every text names its encoding (QStringLiteral, QLatin1String, QString::fromUtf8),
# and string concatenation builds once through QStringBuilder.
# Nothing that Qt 6.4 already calls deprecated is used, so that a later Qt's removals do not
# come as a surprise.
target_compile_definitions(tarvik_build_settings INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_USE_QSTRINGBUILDER QT_DISABLE_DEPRECATED_BEFORE=0x060400)

# GCC 12 warns -Wrestrict inside its own char_traits.h when std::string code is
# inlined at -O2 (a false positive of that compiler, GCC bug 105329); the warning
# points into the standard library, not at our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(tarvik_build_settings INTERFACE -Wno-restrict)
endif()

# The hardening that Debian builds its programs with: a stack protector, the C library's
# checked calls where the compiler optimizes (level 3, which also checks the sizes known only
# at run time; the sanitizers check more, and differently), and a relocation table that is
# bound at start and then read-only.
if(NOT TARVIK_SANITIZE)
  target_compile_options(tarvik_build_settings INTERFACE -fstack-protector-strong
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
endif()
target_link_options(tarvik_build_settings INTERFACE "LINKER:-z,relro" "LINKER:-z,now")

if(TARVIK_WERROR)
  target_compile_options(tarvik_build_settings INTERFACE -Werror)
endif()
