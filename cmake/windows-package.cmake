# What the Windows build hands out: brisko-VERSION-setup.exe (NSIS) and a portable zip,
# each with brisko.exe and the console program brisko.com stripped of their symbols, a
# README and the licence of the Qt inside.
#   cmake --build build-windows-gui --target windows_packages

find_program(BRISKO_MAKENSIS makensis)
find_program(BRISKO_MINGW_STRIP x86_64-w64-mingw32-strip)

set(brisko_stage ${PROJECT_BINARY_DIR}/windows-package)
set(BRISKO_WINDOWS_EXE ${brisko_stage}/brisko.exe)
set(BRISKO_WINDOWS_COM ${brisko_stage}/brisko.com)
set(BRISKO_WINDOWS_README ${brisko_stage}/README.txt)
set(BRISKO_WINDOWS_LICENCE ${brisko_stage}/LGPL-3.0.txt)
set(BRISKO_WINDOWS_GPL ${brisko_stage}/GPL-3.0.txt)
set(BRISKO_SETUP ${PROJECT_BINARY_DIR}/brisko-${PROJECT_VERSION}-setup.exe)
set(BRISKO_ZIP ${PROJECT_BINARY_DIR}/brisko-${PROJECT_VERSION}-windows-x64.zip)

# Text files as Windows' Notepad reads them: CRLF.
function(brisko_windows_text source destination)
    file(READ ${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    string(CONFIGURE "${text}" text @ONLY)
    file(WRITE ${destination} "${text}")
endfunction()
brisko_windows_text(${PROJECT_SOURCE_DIR}/data/windows/README.txt ${BRISKO_WINDOWS_README})
set(brisko_licence ${BRISKO_QT_MINGW}/LGPL-3.0-only.txt)
if(NOT EXISTS ${brisko_licence})
    set(brisko_licence /usr/share/common-licenses/LGPL-3)
endif()
brisko_windows_text(${brisko_licence} ${BRISKO_WINDOWS_LICENCE})
# The LGPLv3 is a set of permissions added to the GPLv3, whose text goes with it.
brisko_windows_text(/usr/share/common-licenses/GPL-3 ${BRISKO_WINDOWS_GPL})

add_custom_command(OUTPUT ${BRISKO_WINDOWS_EXE}
    COMMAND ${BRISKO_MINGW_STRIP} -o ${BRISKO_WINDOWS_EXE} $<TARGET_FILE:brisko>
    DEPENDS brisko
    COMMENT "Stripping brisko.exe for the packages" VERBATIM)

add_custom_command(OUTPUT ${BRISKO_WINDOWS_COM}
    COMMAND ${BRISKO_MINGW_STRIP} -o ${BRISKO_WINDOWS_COM} $<TARGET_FILE:brisko_console>
    DEPENDS brisko_console
    COMMENT "Stripping brisko.com for the packages" VERBATIM)

add_custom_command(OUTPUT ${BRISKO_ZIP}
    COMMAND ${CMAKE_COMMAND} -E remove -f ${BRISKO_ZIP}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${BRISKO_ZIP} --format=zip
        brisko.exe brisko.com README.txt LGPL-3.0.txt GPL-3.0.txt
    WORKING_DIRECTORY ${brisko_stage}
    DEPENDS ${BRISKO_WINDOWS_EXE} ${BRISKO_WINDOWS_COM} ${BRISKO_WINDOWS_README} ${BRISKO_WINDOWS_LICENCE}
        ${BRISKO_WINDOWS_GPL}
    COMMENT "Making the portable zip" VERBATIM)
set(brisko_packages ${BRISKO_ZIP})

if(BRISKO_MAKENSIS)
    add_custom_command(OUTPUT ${BRISKO_SETUP}
        COMMAND ${BRISKO_MAKENSIS} -V2 -WX
            -DVERSION=${PROJECT_VERSION} -DVERSION_QUAD=${BRISKO_VERSION_QUAD}
            -DEXE=${BRISKO_WINDOWS_EXE} -DCOM=${BRISKO_WINDOWS_COM} -DREADME=${BRISKO_WINDOWS_README}
            -DQT_LICENCE=${BRISKO_WINDOWS_LICENCE} -DGPL=${BRISKO_WINDOWS_GPL}
            "-DQT_TEXT=${BRISKO_QT_TEXT}"
            -DICON=${BRISKO_ICON} -DOUTFILE=${BRISKO_SETUP}
            ${PROJECT_SOURCE_DIR}/data/windows/brisko.nsi
        DEPENDS ${PROJECT_SOURCE_DIR}/data/windows/brisko.nsi ${BRISKO_WINDOWS_EXE} ${BRISKO_WINDOWS_COM}
            ${BRISKO_WINDOWS_README} ${BRISKO_WINDOWS_LICENCE} ${BRISKO_WINDOWS_GPL} ${BRISKO_ICON}
        COMMENT "Making the installer with makensis" VERBATIM)
    list(APPEND brisko_packages ${BRISKO_SETUP})
else()
    message(STATUS "No makensis (Debian: nsis): the Windows installer is not made")
endif()
add_custom_target(windows_packages ALL DEPENDS ${brisko_packages})
