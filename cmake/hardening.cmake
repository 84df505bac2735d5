# Debian's hardening flags for the shipped program of a native build, for the folder that
# includes this (as dpkg-buildflags gives
# them): fortified C library calls, stack protector, read-only relocations bound at start,
# position-independent executables. Not for the sanitizer build, which instruments the same
# calls its own way, nor for Windows, whose images have their own.
if(WIN32 OR BRISKO_SANITIZE)
    return()
endif()
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# Fortification needs the optimiser: not in a Debug build.
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
add_compile_options(-fstack-protector-strong)
add_link_options(-Wl,-z,relro -Wl,-z,now)
