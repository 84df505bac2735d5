# What `cmake --install` puts where, and the Debian package that `cpack -G DEB` makes of it.
include(GNUInstallDirs)

install(TARGETS brisko RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(NOT WIN32)
    # The window, which the program loads from bin/../lib/brisko only to open one.
    install(TARGETS brisko_window LIBRARY DESTINATION ${BRISKO_WINDOW_MODULE_DIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/data/brisko.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${BRISKO_ICON_FOLDER}/brisko-32.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME brisko.png)
install(FILES ${BRISKO_ICON_FOLDER}/brisko-256.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME brisko.png)
configure_file(${CMAKE_SOURCE_DIR}/data/brisko.1 ${CMAKE_BINARY_DIR}/brisko.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/brisko.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME brisko)
set(CPACK_PACKAGE_VENDOR "The Brisko developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Switch the Eudora mail client between sender identities")
set(CPACK_PACKAGE_DESCRIPTION
    "Brisko keeps several sender identities (profiles) for the Eudora mail client in the
client's own settings file, writes the chosen one into the client's settings and starts
the client, natively or through Wine.")
set(CPACK_PACKAGE_CONTACT "Brisko developers <brisko@example.org>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # brisko_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the Qt and C++ libraries, as dpkg-shlibdeps finds them
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine")
set(CPACK_STRIP_FILES ON)
include(CPack)
