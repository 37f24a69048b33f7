# Reproducible artefacts: two builds of one commit give the same gamegfx.dat, the same
# Debian package and the same Windows zip, byte for byte, wherever they are built.
#
# - No build path in the objects: the source and build folders are mapped to "." in
#   debug information and in __FILE__, in every target that links tessora_reproducible.
# - Every time stamp in the Windows zip is the commit's: cpack-source-date.cmake, read
#   by every cpack run, sets SOURCE_DATE_EPOCH (which CPack's ZIP generator honours)
#   unless the caller has set it. The Debian package takes it from debian/changelog
#   (dpkg-buildpackage sets it).

add_library(tessora_reproducible INTERFACE)
target_compile_options(tessora_reproducible INTERFACE
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)

set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-source-date.cmake)
set(CPACK_TESSORA_SOURCE_DIR ${PROJECT_SOURCE_DIR})
