# tessora.exe's version resource and application manifest (packaging/windows): the
# version of debian/changelog (TESSORA_VERSION, as project() took it) in four numbers,
# and the year of its date (TESSORA_DATE) in the copyright.

set(tessora_numbers)
foreach(part MAJOR MINOR PATCH TWEAK)
  set(number "${PROJECT_VERSION_${part}}")
  if(number STREQUAL "")
    set(number 0)
  endif()
  list(APPEND tessora_numbers ${number})
endforeach()
list(JOIN tessora_numbers "," tessora_version_commas)
list(JOIN tessora_numbers "." tessora_version_dots)
string(SUBSTRING "${TESSORA_DATE}" 0 4 tessora_year)

set(tessora_windows ${CMAKE_BINARY_DIR}/windows)
set(tessora_manifest ${tessora_windows}/tessora.exe.manifest)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/tessora.exe.manifest.in ${tessora_manifest} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/tessora.rc.in ${tessora_windows}/tessora.rc @ONLY)
target_sources(tessora PRIVATE ${tessora_windows}/tessora.rc)
set_property(SOURCE ${tessora_windows}/tessora.rc APPEND PROPERTY OBJECT_DEPENDS ${tessora_manifest})
