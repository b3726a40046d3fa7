# Installs Tarvik as it expects to be laid out, and packs it as a Debian package.
#
# The programs find each other, the face and the help through their own folder
# (QCoreApplication::applicationDirPath, which resolves links), so everything they
# load lies side by side in one program folder, and bin/ only holds links into it.
# Included once every directory has defined its programs and the face its files.

include(GNUInstallDirs)

# The folder, under the prefix, holding the programs side by side: /usr/lib/tarvik, as
# Debian keeps a program's private files.
set(TARVIK_INSTALL_PROGRAMDIR lib/tarvik)
set(tarvikDist ${CMAKE_SOURCE_DIR}/dist)
set(tarvikDistBuild ${CMAKE_BINARY_DIR}/dist)

install(TARGETS tarvik Clip tarvik-get tarvik-host RUNTIME DESTINATION ${TARVIK_INSTALL_PROGRAMDIR})

# The face, its images and the help; the program's icon as the build folder holds it, for
# the program's own use.
get_property(faceFiles GLOBAL PROPERTY TARVIK_FACE_FILES)
get_property(faceBuiltDir GLOBAL PROPERTY TARVIK_FACE_BUILT_DIR)
get_property(iconSvg GLOBAL PROPERTY TARVIK_ICON_SVG)
get_property(iconSizes GLOBAL PROPERTY TARVIK_ICON_SIZES)
get_property(iconPngs GLOBAL PROPERTY TARVIK_ICON_PNGS)
# Each in the folder below the program's where the face looks for it.
foreach(file IN LISTS faceFiles)
  get_filename_component(folder ${file} DIRECTORY)
  install(FILES ${faceBuiltDir}/${file} DESTINATION ${TARVIK_INSTALL_PROGRAMDIR}/${folder})
endforeach()
install(FILES ${iconSvg} DESTINATION ${TARVIK_INSTALL_PROGRAMDIR}/icons)
foreach(size png IN ZIP_LISTS iconSizes iconPngs)
  install(FILES ${png} DESTINATION ${TARVIK_INSTALL_PROGRAMDIR}/icons/${size}x${size})
endforeach()

# Relative links, so that the tree works under any prefix and inside a package root.
file(RELATIVE_PATH linkTarget /${CMAKE_INSTALL_BINDIR} /${TARVIK_INSTALL_PROGRAMDIR})
file(MAKE_DIRECTORY ${tarvikDistBuild}/bin)
foreach(program tarvik tarvik-get)
  file(CREATE_LINK ${linkTarget}/${program} ${tarvikDistBuild}/bin/${program} SYMBOLIC)
  install(FILES ${tarvikDistBuild}/bin/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

# The browsers' extension: an unpacked folder for Chromium's family, an .xpi for Firefox.
install(DIRECTORY ${CMAKE_BINARY_DIR}/browser/chromium DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvik/browser)
install(FILES ${CMAKE_BINARY_DIR}/browser/tarvik.xpi DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvik/browser)
# The host's manifests where the browsers look system-wide, written by the host itself for
# its installed place. Those folders lie outside the prefix, so only a system install (the
# package) puts them there; any other prefix leaves it to tarvik --register-browsers.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(host \"\${CMAKE_INSTALL_PREFIX}/${TARVIK_INSTALL_PROGRAMDIR}/tarvik-host\")
    # A folder of this install's own: packages may be made side by side from one build, each
    # into a staging folder of its own.
    string(SHA1 run \"\$ENV{DESTDIR}\")
    set(made \"${CMAKE_BINARY_DIR}/browser/system-manifests-\${run}\")
    # Chromium's manifest lies with the package's data and /etc holds a link to it: a file in
    # /etc would be a conffile, which a removal leaves behind. Google Chrome looks only in
    # /etc/opt, where no Debian package may install; tarvik --register-browsers serves it.
    foreach(pair firefox:/usr/lib/mozilla/native-messaging-hosts
                 chromium:\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/tarvik/native-messaging-hosts)
      string(REPLACE \":\" \";\" pair \"\${pair}\")
      list(GET pair 0 family)
      list(GET pair 1 folder)
      execute_process(COMMAND \"$<TARGET_FILE:tarvik-host>\" --manifest \${family} \"\${host}\"
        OUTPUT_VARIABLE manifest RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"tarvik-host could not write its \${family} manifest\")
      endif()
      # The browsers find the manifest by the host's name, which the manifest says.
      string(JSON name GET \"\${manifest}\" name)
      file(WRITE \"\${made}/\${family}/\${name}.json\" \"\${manifest}\")
      file(INSTALL \"\${made}/\${family}/\${name}.json\" DESTINATION \"\${folder}\")
    endforeach()
    file(MAKE_DIRECTORY \"\${made}/link\")
    file(CREATE_LINK \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/tarvik/native-messaging-hosts/io.github.quillon.tarvik.json\"
      \"\${made}/link/io.github.quillon.tarvik.json\" SYMBOLIC)
    file(INSTALL \"\${made}/link/io.github.quillon.tarvik.json\" DESTINATION /etc/chromium/native-messaging-hosts)
    file(REMOVE_RECURSE \"\${made}\")
  endif()")

# The desktop: menu entry, metainfo, manual.
install(FILES ${tarvikDist}/${TARVIK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${tarvikDist}/${TARVIK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The desktop finds the icon by the application's id in the hicolor theme.
install(FILES ${iconSvg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${TARVIK_APP_ID}.svg)
foreach(size png IN ZIP_LISTS iconSizes iconPngs)
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${TARVIK_APP_ID}.png)
endforeach()

find_program(GZIP_EXECUTABLE gzip REQUIRED)
# -n keeps the name and time out of the header, so that the package is the same on every build.
set(tarvikGzipped)
foreach(file tarvik.1 tarvik-get.1 changelog)
  add_custom_command(OUTPUT ${tarvikDistBuild}/${file}.gz
    COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${tarvikDist}/${file} > ${tarvikDistBuild}/${file}.gz
    DEPENDS ${tarvikDist}/${file}
    VERBATIM)
  list(APPEND tarvikGzipped ${tarvikDistBuild}/${file}.gz)
endforeach()
add_custom_target(tarvik_manual ALL DEPENDS ${tarvikGzipped})
install(FILES ${tarvikDistBuild}/tarvik.1.gz ${tarvikDistBuild}/tarvik-get.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# What Debian asks of every package's documentation folder: the copyright and, for a package
# of its own making, the changelog.
install(FILES ${tarvikDist}/copyright ${tarvikDistBuild}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvik)

# The Debian package. Run-time libraries come from dpkg-shlibdeps; what Qt loads by name
# at run time (the face's QML modules, the SVG image plugin) and the face's font do not
# show in the programs' links, so they are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvik)
set(CPACK_PACKAGE_VENDOR Quillon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "download video files from video-sharing web sites")
# Lines of at most 80 characters, as a terminal shows them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Tarvik takes the address of a page that shows a video, finds the video\n"
  "file in the page and downloads it. Addresses wait in a list that is\n"
  "worked through in order, and while clipboard monitoring is on, copied\n"
  "addresses are added by themselves. tarvik-get runs the same list from\n"
  "a terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillon <quillon@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/quillon/tarvik)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qml6-module-qtqml, qml6-module-qtqml-workerscript, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-window, libqt6svg6, fonts-inter")
# The Wayland platform plugin, and the opener of the help and the web site.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-utils")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
