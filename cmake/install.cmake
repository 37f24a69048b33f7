# Installing on a Linux desktop, and the Debian package.
#
#   cmake --install <build dir> [--prefix /usr]
#   cd <build dir> && cpack -G DEB          tessora_<version>_<arch>.deb, for /usr
#
# What goes where, below the prefix (Debian's layout for games):
#   games/tessora                           the launcher, on the PATH: runs the game in
#                                           the player's data folder
#   lib/tessora/tessora                     the game itself
#   share/games/tessora/gamegfx.dat         its pictures, sounds and font
#   share/applications/tessora.desktop      the menu entry
#   share/icons/hicolor/<N>x<N>/apps/tessora.xpm   N = 16 32 48 64 128
#   share/pixmaps/tessora.xpm               32x32, for older menus
#   share/man/man6/tessora.6.gz
#
# The launcher finds the game and its data relative to its own place, so the same
# files work under any prefix and inside the package.

include(GNUInstallDirs)

set(TESSORA_INSTALL_GAMESDIR games CACHE STRING
  "Where the launcher goes, relative to the prefix")
set(TESSORA_INSTALL_PROGRAMDIR lib/tessora CACHE STRING
  "Where the game's executable goes, relative to the prefix")
set(TESSORA_INSTALL_GAMEDATADIR ${CMAKE_INSTALL_DATAROOTDIR}/games/tessora CACHE STRING
  "Where gamegfx.dat goes, relative to the prefix")
set(TESSORA_PACKAGE_MAINTAINER "Tessora developers <tessora@example.org>" CACHE STRING
  "Maintainer field of the Debian package")

set(linux_packaging ${CMAKE_SOURCE_DIR}/packaging/linux)
set(linux_staging ${CMAKE_BINARY_DIR}/linux)

# The launcher, with the ways from its folder to the game and to the data.
file(RELATIVE_PATH launcher_to_program
  /prefix/${TESSORA_INSTALL_GAMESDIR} /prefix/${TESSORA_INSTALL_PROGRAMDIR}/tessora)
file(RELATIVE_PATH launcher_to_data
  /prefix/${TESSORA_INSTALL_GAMESDIR} /prefix/${TESSORA_INSTALL_GAMEDATADIR})
configure_file(${linux_packaging}/tessora.in ${linux_staging}/tessora @ONLY)

# The manual page, compressed as Debian wants it.
configure_file(${linux_packaging}/tessora.6.in ${linux_staging}/tessora.6 @ONLY)
find_program(TESSORA_GZIP gzip)
if(TESSORA_GZIP)
  add_custom_command(OUTPUT ${linux_staging}/man/tessora.6.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${linux_staging}/tessora.6 ${linux_staging}/man/tessora.6
    COMMAND ${TESSORA_GZIP} -9 -n -f ${linux_staging}/man/tessora.6
    DEPENDS ${linux_staging}/tessora.6
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(tessora_manual ALL DEPENDS ${linux_staging}/man/tessora.6.gz)
  set(manual_page ${linux_staging}/man/tessora.6.gz)
else()
  set(manual_page ${linux_staging}/tessora.6)
endif()

install(TARGETS tessora RUNTIME DESTINATION ${TESSORA_INSTALL_PROGRAMDIR})
install(PROGRAMS ${linux_staging}/tessora DESTINATION ${TESSORA_INSTALL_GAMESDIR})
install(FILES ${TESSORA_GAMEGFX_DAT} DESTINATION ${TESSORA_INSTALL_GAMEDATADIR})
install(FILES ${linux_packaging}/tessora.desktop
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
foreach(size 16 32 48 64 128)
  install(FILES ${TESSORA_ICON_DIR}/tessora-${size}.xpm
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
    RENAME tessora.xpm)
endforeach()
install(FILES ${TESSORA_ICON_DIR}/tessora-32.xpm
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/pixmaps RENAME tessora.xpm)
install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The Debian package. The Windows build has its own CPack settings
# (windows-package.cmake); this file is read only off Windows.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tessora developers")
set(CPACK_PACKAGE_CONTACT ${TESSORA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "falling-block puzzle game")
# Lines of the long description as they will stand in the package (dpkg shows them
# unwrapped); the empty line separates paragraphs.
set(CPACK_PACKAGE_DESCRIPTION [[
Pieces of four blocks, in seven shapes and five colours, fall into a well
10 cells wide and 20 cells deep. Move and turn them so that they complete
rows: full rows vanish and score, with a bonus for several rows at once,
and the fall speeds up as the score grows. Cleared rows also earn two
stored powers: one empties the whole well, the other removes its bottom
row. The five best scores are kept with the players' names.

The game runs at 640x480 in 16-bit colour with sound, in a window or full
screen.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TESSORA_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (dpkg-dev) names the packages of the libraries the game links:
# Allegro's runtime, liballegro4.4, and the C and C++ runtimes.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Allegro shows start-up errors in an xmessage window.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS x11-utils)
include(CPack)
