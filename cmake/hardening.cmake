# The protections of a hardened Linux build, for every program of the project:
# position-independent executables, a stack protector, the checked variants of the
# C library's string, memory and input functions (_FORTIFY_SOURCE, which needs an
# optimised build), a read-only relocation table with every symbol bound at start
# (full RELRO, -z now). hardening-check reports each of them.
#
# Off for the sanitizer build (the sanitizers check the same calls their own way),
# for Windows, and where the caller's flags bring them already: the Debian build
# takes dpkg-buildflags' and passes -DTESSORA_HARDENING=OFF.

option(TESSORA_HARDENING "Build with PIE, a stack protector, _FORTIFY_SOURCE and full RELRO" ON)

if(TESSORA_HARDENING AND NOT WIN32 AND NOT TESSORA_SANITIZE)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
