# The Windows build of the whole program, window included, against the Qt that
# scripts/qt-windows.sh builds for mingw-w64:
#   cmake -S . -B build-windows-gui -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-qt.cmake \
#       -DBRISKO_QT_MINGW="$(bash scripts/qt-windows.sh)"
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

if(NOT BRISKO_QT_MINGW AND DEFINED ENV{BRISKO_QT_MINGW})
    set(BRISKO_QT_MINGW $ENV{BRISKO_QT_MINGW})
endif()
if(NOT BRISKO_QT_MINGW OR NOT EXISTS ${BRISKO_QT_MINGW}/lib/cmake/Qt6)
    message(FATAL_ERROR "No Qt for Windows at '${BRISKO_QT_MINGW}': give "
        "-DBRISKO_QT_MINGW=\"$(bash scripts/qt-windows.sh)\"")
endif()
# The checks CMake compiles in projects of their own see the same Qt.
set(ENV{BRISKO_QT_MINGW} ${BRISKO_QT_MINGW})
list(APPEND CMAKE_FIND_ROOT_PATH ${BRISKO_QT_MINGW})
# moc, rcc and uic are Debian's own, of the same version as the Qt built.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
set(BRISKO_GUI ON CACHE BOOL "Build the window and everything that needs Qt")
