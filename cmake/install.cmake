# What `cmake --install` puts where, and the Debian package that `cpack -G DEB` makes of it:
# one lintian accepts (tests/install/package_test.sh runs it).
include(GNUInstallDirs)

install(TARGETS brisko RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(NOT WIN32)
    # The window, which the program loads from its private library folder only to open one.
    install(TARGETS brisko_window LIBRARY DESTINATION ${BRISKO_WINDOW_MODULE_DIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/data/brisko.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN LISTS BRISKO_ICON_SIZES)
    install(FILES ${BRISKO_ICON_FOLDER}/brisko-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME brisko.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/data/brisko.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Completion for the shells, where each looks for it (zsh's vendor folder as Debian has it).
install(FILES ${CMAKE_SOURCE_DIR}/data/completion/brisko.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME brisko)
install(FILES ${CMAKE_SOURCE_DIR}/data/completion/_brisko
    DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${CMAKE_SOURCE_DIR}/data/completion/brisko.fish
    DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

# The manual page and the Debian changelog, gzipped as Debian wants them: best
# compression, no name or time stamp inside, so that the same sources give the same bytes.
set(BRISKO_DEBIAN_RELEASE 1)
configure_file(${CMAKE_SOURCE_DIR}/data/brisko.1 ${CMAKE_BINARY_DIR}/brisko.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/debian/changelog ${CMAKE_BINARY_DIR}/changelog.Debian @ONLY)
foreach(page brisko.1 changelog.Debian)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${page}.gz
        COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/${page}
        DEPENDS ${CMAKE_BINARY_DIR}/${page}
        COMMENT "Compressing ${page}")
endforeach()
add_custom_target(compressed_pages ALL
    DEPENDS ${CMAKE_BINARY_DIR}/brisko.1.gz ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
install(FILES ${CMAKE_BINARY_DIR}/brisko.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(BRISKO_DOC_FOLDER ${CMAKE_INSTALL_DATADIR}/doc/brisko)
install(FILES ${CMAKE_SOURCE_DIR}/data/debian/copyright ${CMAKE_BINARY_DIR}/changelog.Debian.gz
    DESTINATION ${BRISKO_DOC_FOLDER})

# Brisko is packaged for its users, not for Debian's archive: its first upload closes no
# "intent to package" bug, the one thing lintian finds to say.
install(FILES ${CMAKE_SOURCE_DIR}/data/debian/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME brisko)

set(CPACK_PACKAGE_NAME brisko)
set(CPACK_PACKAGE_VENDOR "The Brisko developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "switch the Eudora mail client between sender identities")
# Lines of at most 80 characters: dpkg shows them as they are.
set(CPACK_PACKAGE_DESCRIPTION
    "Brisko keeps several sender identities (profiles) for the Eudora mail client
in the client's own settings file, writes the chosen one into the client's
settings and starts the client, natively or through Wine.")
set(CPACK_PACKAGE_CONTACT "Brisko developers <brisko@example.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # brisko_VERSION-RELEASE_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_RELEASE ${BRISKO_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the Qt and C++ libraries, as dpkg-shlibdeps finds them
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine")
# The binaries stripped, their debug symbols kept apart in the build folder (CPack's own
# -dbgsym package lists its files by their temporary paths, which lintian refuses).
set(CPACK_STRIP_FILES OFF)
set(CPACK_BRISKO_DEBUG_FOLDER ${CMAKE_BINARY_DIR}/debug-symbols)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/strip_package.cmake)
# Folders the package shares with others belong to root and are not its own.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
