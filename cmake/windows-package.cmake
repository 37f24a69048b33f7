# Install rules and CPack settings for tessora-win64.zip: tessora.exe, gamegfx.dat
# and README.txt (how to play), side by side at the top of the zip.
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

install(TARGETS tessora RUNTIME DESTINATION .)
install(FILES ${TESSORA_GAMEGFX_DAT} ${CMAKE_BINARY_DIR}/package/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tessora)
set(CPACK_PACKAGE_VENDOR "Tessora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tessora, a falling-block puzzle game")
set(CPACK_PACKAGE_FILE_NAME tessora-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
