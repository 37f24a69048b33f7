# Install rules and CPack settings for tessora-win64.zip: tessora.exe, gamegfx.dat,
# README.txt (how to play) and LICENSE.txt side by side at the top of the zip, and the
# notices of what tessora.exe links in under licenses/. The same install rules stage
# the files of the installer, configured here from packaging/windows/tessora.nsi.in.
#
#   cmake --build <cross build dir> && cd <cross build dir> && cpack -G ZIP
#
# Included once, at the end of the top CMakeLists.txt. A Windows build that also
# names it as -DCMAKE_PROJECT_INCLUDE=<this file> reads it at the end of project()
# first, where it does nothing.

if(NOT WIN32 OR NOT TARGET tessora)
  # Read before the game's targets exist (as CMAKE_PROJECT_INCLUDE, at the end of
  # project()): nothing yet; the top CMakeLists.txt includes this file at its end.
  return()
endif()

# gamegfx.dat as the assets build provides it.
if(NOT TESSORA_GAMEGFX_DAT)
  message(FATAL_ERROR "windows-package.cmake: TESSORA_GAMEGFX_DAT (the path of gamegfx.dat) is not set")
endif()

# The how-to-play text, with Windows line ends so that every editor shows its lines.
configure_file(${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/README.txt
  ${CMAKE_BINARY_DIR}/package/README.txt @ONLY NEWLINE_STYLE WIN32)

# LICENSE.txt and licenses/, with Windows line ends, as scripts/build-windows writes them
# (the notices come from Allegro's source and from the installed MinGW-w64 packages).
if(NOT TESSORA_WINDOWS_NOTICES OR NOT EXISTS ${TESSORA_WINDOWS_NOTICES}/LICENSE.txt)
  message(FATAL_ERROR "windows-package.cmake: TESSORA_WINDOWS_NOTICES (the folder of LICENSE.txt and licenses/) is not set or empty")
endif()

# Folders made by the install rules get these modes whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS tessora RUNTIME DESTINATION .)
install(FILES ${TESSORA_GAMEGFX_DAT} ${CMAKE_BINARY_DIR}/package/README.txt
  ${TESSORA_WINDOWS_NOTICES}/LICENSE.txt DESTINATION .)
install(DIRECTORY ${TESSORA_WINDOWS_NOTICES}/licenses DESTINATION .)

# The installer's script: makensis runs it in installer/, where scripts/build-windows
# stages the installed files (stage/) and lists them (files.nsh, un-files.nsh). The
# version numbers and the year are those of the version resource
# (windows-resources.cmake).
configure_file(${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/tessora.nsi.in
  ${CMAKE_BINARY_DIR}/installer/tessora.nsi @ONLY)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tessora)
set(CPACK_PACKAGE_VENDOR "Tessora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tessora, a falling-block puzzle game")
set(CPACK_PACKAGE_FILE_NAME tessora-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
