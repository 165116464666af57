# Where an installed Jotlet keeps its files (the standard GNU layout), and the
# paths the programs use to find them relative to themselves, so that an
# installed copy and the build tree both work without environment variables.
include(GNUInstallDirs)

set(JOTLET_PRIVATE_LIBDIR "${CMAKE_INSTALL_LIBDIR}/jotlet")
set(JOTLET_ADDONS_INSTALL_DIR "${JOTLET_PRIVATE_LIBDIR}/addons")
set(JOTLET_DATA_INSTALL_DIR "${CMAKE_INSTALL_DATADIR}/jotlet")

# The add-ons folder as seen from the programs' folder.
file(RELATIVE_PATH JOTLET_ADDONS_FROM_BINDIR
  "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}"
  "${CMAKE_INSTALL_PREFIX}/${JOTLET_ADDONS_INSTALL_DIR}")
file(RELATIVE_PATH JOTLET_LIBDIR_FROM_BINDIR
  "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}"
  "${CMAKE_INSTALL_PREFIX}/${JOTLET_PRIVATE_LIBDIR}")
file(RELATIVE_PATH JOTLET_LIBDIR_FROM_ADDONS
  "${CMAKE_INSTALL_PREFIX}/${JOTLET_ADDONS_INSTALL_DIR}"
  "${CMAKE_INSTALL_PREFIX}/${JOTLET_PRIVATE_LIBDIR}")

# The desktop's name of the program (desktop entry and AppStream metadata) and
# of its icon; the host gives both to its windows.
set(JOTLET_DESKTOP_ID org.example.jotlet.Host)
set(JOTLET_ICON_NAME jotlet-host)
# The file name extensions of the drawings the programs open (the desktop
# entry's MIME types, the shell's completion).
set(JOTLET_DRAWING_EXTENSIONS vsdx vsdm vstx vstm)
list(TRANSFORM JOTLET_DRAWING_EXTENSIONS PREPEND "*." OUTPUT_VARIABLE JOTLET_DRAWING_GLOBS)
list(JOIN JOTLET_DRAWING_GLOBS " " JOTLET_DRAWING_GLOBS)
