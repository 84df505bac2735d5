# brisko.exe as a Windows program: one file with Qt linked in, the GUI subsystem (no
# console window of its own), and its resources (icon, manifest, version).

# Which Qt is inside, for the version resource and the installer (the LGPLv3 asks us to
# say so): scripts/qt-windows.sh writes it beside the Qt it built.
set(BRISKO_QT_TEXT "${Qt6_VERSION}")
if(BRISKO_QT_MINGW AND EXISTS ${BRISKO_QT_MINGW}/BRISKO-QT-VERSION)
    file(STRINGS ${BRISKO_QT_MINGW}/BRISKO-QT-VERSION brisko_qt_line LIMIT_COUNT 1)
    if(brisko_qt_line MATCHES "^qt6-base ([^ ]+)")
        set(BRISKO_QT_TEXT "${Qt6_VERSION} (Debian's qt6-base ${CMAKE_MATCH_1} source)")
    endif()
endif()

set(BRISKO_ICON ${PROJECT_SOURCE_DIR}/data/windows/brisko.ico)
set(BRISKO_MANIFEST ${PROJECT_BINARY_DIR}/brisko.manifest)
configure_file(${PROJECT_SOURCE_DIR}/data/windows/brisko.manifest ${BRISKO_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/windows/brisko.rc.in ${PROJECT_BINARY_DIR}/brisko.rc
    @ONLY)

function(brisko_windows_program target)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/brisko.rc)
    set_source_files_properties(${PROJECT_BINARY_DIR}/brisko.rc PROPERTIES
        OBJECT_DEPENDS "${BRISKO_ICON};${BRISKO_MANIFEST}")
    # The static Qt's plugins that the program needs: the Windows desktop and its styles.
    qt_import_plugins(${target}
        INCLUDE Qt6::QWindowsIntegrationPlugin Qt6::QWindowsVistaStylePlugin
        EXCLUDE_BY_TYPE imageformats)
endfunction()
