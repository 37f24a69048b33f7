# The protections of a hardened Linux build, for every program of the project:
# position-independent executables, a stack protector, the checked variants of the
# C library's string, memory and input functions (_FORTIFY_SOURCE, which needs an
# optimised build), a read-only relocation table with every symbol bound at start
# (full RELRO, -z now). hardening-check reports each of them. Targets take them by
# linking tessora_hardening.
#
# Off for the sanitizer build (the sanitizers check the same calls their own way),
# for Windows, and where the caller's flags bring them already: the Debian build
# takes dpkg-buildflags' and passes -DTESSORA_HARDENING=OFF.

option(TESSORA_HARDENING "Build with PIE, a stack protector, _FORTIFY_SOURCE and full RELRO" ON)

add_library(tessora_hardening INTERFACE)
if(TESSORA_HARDENING AND NOT WIN32 AND NOT TESSORA_SANITIZE)
  include(CheckPIESupported)
  check_pie_supported()
  # Every target that links this one is built position-independent (and linked -pie).
  set_property(TARGET tessora_hardening PROPERTY INTERFACE_POSITION_INDEPENDENT_CODE ON)
  target_compile_options(tessora_hardening INTERFACE
    -fstack-protector-strong "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
  target_link_options(tessora_hardening INTERFACE -Wl,-z,relro -Wl,-z,now)
endif()
