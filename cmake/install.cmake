# Installing on a Linux desktop; the Debian package (debian/) installs the same way.
#
#   cmake --install <build dir> [--prefix /usr]
#
# What goes where, below the prefix (Debian's layout for games). The component ID
# org.tessora.tessora names the menu entry, the metainfo and the icons.
#   games/tessora                           the launcher, on the PATH: runs the game in
#                                           the player's data folder
#   libexec/tessora/tessora                 the game itself
#   share/games/tessora/gamegfx.dat         its pictures, sounds and font
#   share/applications/org.tessora.tessora.desktop          the menu entry
#   share/metainfo/org.tessora.tessora.metainfo.xml         what software centres list
#   share/icons/hicolor/<N>x<N>/apps/org.tessora.tessora.xpm   N = 16 32 48
#   share/icons/hicolor/<N>x<N>/apps/org.tessora.tessora.png   N = 64 128 256
#   share/pixmaps/org.tessora.tessora.xpm   32x32, for older menus
#   share/man/man6/tessora.6.gz
#
# The launcher finds the game and its data relative to its own place, so the same
# files work under any prefix and inside the package.

include(GNUInstallDirs)

set(TESSORA_INSTALL_GAMESDIR games CACHE STRING
  "Where the launcher goes, relative to the prefix")
set(TESSORA_INSTALL_PROGRAMDIR ${CMAKE_INSTALL_LIBEXECDIR}/tessora CACHE STRING
  "Where the game's executable goes, relative to the prefix")
# Build folders configured before the game moved to libexec keep the former default in
# their cache; they move along with it.
if(TESSORA_INSTALL_PROGRAMDIR STREQUAL "lib/tessora")
  set(TESSORA_INSTALL_PROGRAMDIR ${CMAKE_INSTALL_LIBEXECDIR}/tessora CACHE STRING
    "Where the game's executable goes, relative to the prefix" FORCE)
endif()
set(TESSORA_INSTALL_GAMEDATADIR ${CMAKE_INSTALL_DATAROOTDIR}/games/tessora CACHE STRING
  "Where gamegfx.dat goes, relative to the prefix")
set(TESSORA_APP_ID org.tessora.tessora)

set(linux_packaging ${PROJECT_SOURCE_DIR}/packaging/linux)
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
install(FILES ${linux_packaging}/${TESSORA_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
# The metainfo, with the releases of debian/changelog.
configure_file(${linux_packaging}/${TESSORA_APP_ID}.metainfo.xml.in
  ${linux_staging}/${TESSORA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${linux_staging}/${TESSORA_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
foreach(icon 16.xpm 32.xpm 48.xpm 64.png 128.png 256.png)
  string(REGEX MATCH "^[0-9]+" size ${icon})
  string(REGEX MATCH "[a-z]+$" type ${icon})
  install(FILES ${TESSORA_ICON_DIR}/tessora-${icon}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${TESSORA_APP_ID}.${type})
endforeach()
install(FILES ${TESSORA_ICON_DIR}/tessora-32.xpm
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/pixmaps RENAME ${TESSORA_APP_ID}.xpm)
install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
