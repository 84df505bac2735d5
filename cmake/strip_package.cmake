# Run by CPack on the package's staged files before it packs them, as dh_strip does: each
# ELF file's debug symbols are kept apart under CPACK_BRISKO_DEBUG_FOLDER, by build ID (the
# layout gdb and debuginfod look in: .build-id/xx/rest.debug), and the file is stripped of
# them and of the compiler's notes, with a link to its symbols.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()
    execute_process(COMMAND env LC_ALL=C readelf -n "${file}" OUTPUT_VARIABLE notes
        COMMAND_ERROR_IS_FATAL ANY)
    if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
        message(FATAL_ERROR "${file} has no build ID")
    endif()
    set(symbols "${CPACK_BRISKO_DEBUG_FOLDER}/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
    get_filename_component(folder "${symbols}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    execute_process(COMMAND objcopy --only-keep-debug "${file}" "${symbols}"
        COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND objcopy --strip-unneeded --remove-section=.comment
        --remove-section=.note "--add-gnu-debuglink=${symbols}" "${file}"
        COMMAND_ERROR_IS_FATAL ANY)
    message(STATUS "Stripped ${file}; its symbols: ${symbols}")
endforeach()
