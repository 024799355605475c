# Writes the package's copyright file: our own stanzas (copyright.in) followed
# by the full texts of the licences they name that Debian keeps no common copy
# of, taken from the copyright file of Debian's JUCE source package.
#
#   cmake -DTEMPLATE=copyright.in -DJUCE_COPYRIGHT=<juce>/debian/copyright -DOUT=copyright -P copyright.cmake
file(READ "${TEMPLATE}" text)
file(READ "${JUCE_COPYRIGHT}" juce)

# One paragraph per list entry: paragraphs are separated by blank lines, and
# CMake lists by semicolons, which licence texts may contain.
string(REPLACE ";" "\\;" juce "${juce}")
string(REGEX REPLACE "\n[ \t]*\n" "\n;" paragraphs "${juce}")

foreach(licence AGPL-3 BSD-3-clause ISC MIT~old OFL-1.1 Expat)
    set(found "")
    foreach(paragraph IN LISTS paragraphs)
        string(REGEX REPLACE "^\n+" "" paragraph "${paragraph}")
        if(paragraph MATCHES "^License: ([^\n]*)\n" AND CMAKE_MATCH_1 STREQUAL licence)
            set(found "${paragraph}")
            break()
        endif()
    endforeach()
    if(found STREQUAL "")
        message(FATAL_ERROR "no text for the licence ${licence} in ${JUCE_COPYRIGHT}")
    endif()
    string(REGEX REPLACE "\n+$" "" found "${found}")
    string(APPEND text "\n${found}\n")
endforeach()

file(WRITE "${OUT}" "${text}")
