# Allegro 4 as the imported target PkgConfig::ALLEGRO: through pkg-config on Linux; a
# cross build passes ALLEGRO_LIBRARIES (names of libraries, the system's among them),
# ALLEGRO_LIBRARY_DIRS (where Allegro's own are) and ALLEGRO_INCLUDE_DIRS itself, and
# gets a target of the same name made from them.

if(NOT DEFINED ALLEGRO_LIBRARIES)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ALLEGRO REQUIRED IMPORTED_TARGET allegro)
  return()
endif()

set(tessora_allegro_links)
foreach(name IN LISTS ALLEGRO_LIBRARIES)
  # A library in the given folders by its full path; the others (the system's) by name,
  # for the compiler's own search.
  find_library(TESSORA_ALLEGRO_LIBRARY_${name} NAMES ${name} PATHS ${ALLEGRO_LIBRARY_DIRS}
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(TESSORA_ALLEGRO_LIBRARY_${name})
    list(APPEND tessora_allegro_links ${TESSORA_ALLEGRO_LIBRARY_${name}})
  else()
    list(APPEND tessora_allegro_links ${name})
  endif()
endforeach()
add_library(PkgConfig::ALLEGRO INTERFACE IMPORTED)
set_target_properties(PkgConfig::ALLEGRO PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${ALLEGRO_INCLUDE_DIRS}"
  INTERFACE_LINK_LIBRARIES "${tessora_allegro_links}")
