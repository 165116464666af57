# Installing Jotlet (`cmake --install`) and its Debian package (`cpack -G DEB`).
# The layout is cmake/Layout.cmake's: the two programs in bin/, the add-in with
# its help file and dictionaries in lib/jotlet/addons/, the shared platform
# library in lib/jotlet/, the desktop's files under share/.

# The host finds the platform library and the add-in its own folder's parent
# wherever the tree is installed. jotlet links no library of ours and has no
# run path: the loader does not search a folder for every system library.
set_target_properties(jotlet_host_app PROPERTIES
  INSTALL_RPATH "$ORIGIN/${JOTLET_LIBDIR_FROM_BINDIR}")
set_target_properties(Jotlet PROPERTIES INSTALL_RPATH "$ORIGIN/${JOTLET_LIBDIR_FROM_ADDONS}")
# jotlet-draw sits beside the platform library, which a build that keeps every
# library it was linked with (the sanitizer build) makes it load.
set_target_properties(jotlet-draw PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS jotlet jotlet_host_app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# jotlet's commands that draw, run by jotlet from the private library folder.
install(TARGETS jotlet-draw RUNTIME DESTINATION ${JOTLET_PRIVATE_LIBDIR})
install(TARGETS jotlet_platform LIBRARY DESTINATION ${JOTLET_PRIVATE_LIBDIR} NAMELINK_SKIP)
install(TARGETS Jotlet LIBRARY DESTINATION ${JOTLET_ADDONS_INSTALL_DIR})
# What the add-in finds beside itself: the help file and the dictionaries.
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/addons/ DESTINATION ${JOTLET_ADDONS_INSTALL_DIR}
  FILES_MATCHING PATTERN "*.chm" PATTERN "*.DCT")
install(FILES ${CMAKE_SOURCE_DIR}/samples/sample.vsdx DESTINATION ${JOTLET_DATA_INSTALL_DIR}/samples)

# Generated at build time from the programs themselves: the manual pages from
# the texts of --help, the completion script from the commands' options, the
# icon in the desktop's sizes from the program's own icon.
set(generated ${CMAKE_BINARY_DIR}/install)
set(icon_sizes 16 24 32 48 64 128 256)
set(icon_files "")
foreach(size IN LISTS icon_sizes)
  list(APPEND icon_files ${generated}/icons/${size}/${JOTLET_ICON_NAME}.png)
endforeach()
add_executable(jotlet_desktop_icons ${CMAKE_SOURCE_DIR}/install/DesktopIcons.cpp)
target_link_libraries(jotlet_desktop_icons PRIVATE jotlet_resources Qt6::Gui)
jotlet_apply_warnings(jotlet_desktop_icons)
add_custom_command(OUTPUT ${generated}/jotlet.1 ${generated}/jotlet-host.1 ${generated}/jotlet.bash
    ${generated}/jotlet-host.bash
    ${generated}/jotlet.1.gz ${generated}/jotlet-host.1.gz
    ${icon_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          sh -c "\"$1\" --manual-page > \"$2\"" sh $<TARGET_FILE:jotlet> ${generated}/jotlet.1
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          sh -c "\"$1\" --bash-completion > \"$2\"" sh $<TARGET_FILE:jotlet> ${generated}/jotlet.bash
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
          sh -c "\"$1\" --manual-page > \"$2\"" sh $<TARGET_FILE:jotlet_host_app> ${generated}/jotlet-host.1
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          sh -c "\"$1\" --bash-completion > \"$2\"" sh $<TARGET_FILE:jotlet_host_app>
          ${generated}/jotlet-host.bash
  COMMAND sh -c "gzip -9n < \"$1.1\" > \"$1.1.gz\" && gzip -9n < \"$2.1\" > \"$2.1.gz\"" sh
          ${generated}/jotlet ${generated}/jotlet-host
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:jotlet_desktop_icons> ${generated}/icons ${JOTLET_ICON_NAME} ${icon_sizes}
  DEPENDS jotlet jotlet_host_app jotlet_desktop_icons
  COMMENT "Writing the manual pages, the completion script and the desktop icons"
  VERBATIM)
add_custom_target(jotlet_install_files ALL DEPENDS ${generated}/jotlet.1.gz ${generated}/jotlet-host.1.gz
  ${generated}/jotlet.bash ${generated}/jotlet-host.bash ${icon_files})

install(FILES ${generated}/jotlet.1.gz ${generated}/jotlet-host.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${generated}/jotlet.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME jotlet)
install(FILES ${generated}/jotlet-host.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME jotlet-host)
foreach(size IN LISTS icon_sizes)
  install(FILES ${generated}/icons/${size}/${JOTLET_ICON_NAME}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/install/${JOTLET_DESKTOP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The drawings' MIME types are the desktop's own (shared-mime-info): the
# package defines none of them again.
install(FILES ${CMAKE_SOURCE_DIR}/install/${JOTLET_DESKTOP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The file managers' thumbnails of the drawings (jotlet render --size).
install(FILES ${CMAKE_SOURCE_DIR}/install/jotlet.thumbnailer
  DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
# The package's documents, where Debian keeps them (share/doc/<package>).
add_custom_command(OUTPUT ${generated}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
  COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${CMAKE_SOURCE_DIR}/install/changelog
          ${generated}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/install/changelog
  VERBATIM)
add_custom_target(jotlet_changelog ALL DEPENDS ${generated}/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/install/copyright ${generated}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/jotlet)

# The Debian package: dependencies computed from the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME jotlet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Jotlet developers <jotlet@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rich-text notes on the shapes of .vsdx diagrams")
set(CPACK_PACKAGE_DESCRIPTION "Jotlet keeps up to three rich-text notes on every shape of a diagram,
inside the .vsdx drawing itself. jotlet-host opens and edits drawings with the
notes pane docked in the drawing window; the jotlet command lists, reads,
writes, searches and exports the notes.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/platform")
# The spelling dictionary (American English, or any other the user has),
# the toolkit's plugin for pictures in TIFF and libzip (libzip.so.N is
# Debian's package libzipN) are found at run time, not linked.
string(REGEX REPLACE "^libzip\\.so\\.([0-9]+)$" "libzip\\1" JOTLET_LIBZIP_PACKAGE
  "${JOTLET_LIBZIP_SONAME}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "hunspell-en-us | hunspell-dictionary, qt6-image-formats-plugins, ${JOTLET_LIBZIP_PACKAGE}")
# The private library folder (lib/jotlet) is found through the programs' run
# path: the loader's cache does not list it, and ldconfig has nothing to do.
# CPack would run it for any shared library under /usr/lib; these scripts,
# which do nothing, stand in for the ones it writes.
# Faces for the emoji and symbols of shape text and notes: without them a
# font fallback finds none and draws boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji, fonts-symbola")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  "${CMAKE_SOURCE_DIR}/install/debian/postinst;${CMAKE_SOURCE_DIR}/install/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
