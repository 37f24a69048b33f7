# Install rules and CPack settings for tessora-win64.zip: tessora.exe, gamegfx.dat
# and README.txt (how to play), side by side at the top of the zip.
#
#   cmake --build <cross build dir> && cd <cross build dir> && cpack -G ZIP
#
# Included from the top CMakeLists.txt, or given to a Windows build as
# -DCMAKE_PROJECT_INCLUDE=<this file> (scripts/build-windows does that). In the
# second case it is read at the end of project(), before the game's targets
# exist, so it defers itself to the end of the top directory.

if(NOT WIN32)
  return()
endif()
get_property(tessora_windows_package_done GLOBAL PROPERTY TESSORA_WINDOWS_PACKAGE)
if(tessora_windows_package_done)
  return()
endif()
if(NOT TARGET tessora)
  # EVAL fixes the file's path now; a deferred call reads its variables late.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL include [[${CMAKE_CURRENT_LIST_FILE}]])")
  return()
endif()
set_property(GLOBAL PROPERTY TESSORA_WINDOWS_PACKAGE TRUE)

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
