# Strips the ELF files that the install has put in place, when stripping was
# asked for (cmake --install --strip, CPack's CPACK_STRIP_FILES): debugging
# symbols, comments and notes, as Debian's dh_strip does. install(TARGETS)
# strips its own files; the plug-in bundles and the renamed Standalone are
# installed as files and folders, so this covers everything at once.
if(NOT CMAKE_INSTALL_DO_STRIP)
    return()
endif()
if(NOT CMAKE_STRIP)
    find_program(CMAKE_STRIP strip REQUIRED)
endif()
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    # Manifest entries carry DESTDIR or not, depending on CMake's version.
    set(installed "${file}")
    if(NOT EXISTS "${installed}")
        set(installed "$ENV{DESTDIR}${file}")
    endif()
    if(IS_SYMLINK "${installed}" OR IS_DIRECTORY "${installed}" OR NOT EXISTS "${installed}")
        continue()
    endif()
    file(READ "${installed}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        execute_process(COMMAND "${CMAKE_STRIP}" --strip-unneeded --remove-section=.comment --remove-section=.note "${installed}"
            RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "could not strip ${installed}")
        endif()
    endif()
endforeach()
