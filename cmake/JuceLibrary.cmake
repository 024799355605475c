# JUCE compiled once per configuration into a static library.
#
# JUCE's module targets carry their sources, so every target that links one
# compiles the module again. Instead, one static library per configuration
# links the modules PRIVATE (as JUCE requires) and re-exports to its users
# exactly what the modules were compiled with: the definitions JUCE generates
# (JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED, JUCE_MODULE_AVAILABLE_*, DEBUG or
# NDEBUG, LINUX), the settings given here, and the include directories. Users
# link the library and compile against the same class layouts, never the
# module sources.
#
#   vorlund_add_juce_library(<name>
#       MODULES <juce::module>...          modules (their dependencies follow)
#       SETTINGS <NAME=value>...           module settings of this configuration
#       [LINK <target>...]                 further PRIVATE dependencies (system libraries)
#       [EMBEDDED_WEB_VIEW_HELPER])        on Linux, the web view's child process
#                                          embedded, as JUCE does for plug-ins
function(vorlund_add_juce_library name)
    cmake_parse_arguments(ARG "EMBEDDED_WEB_VIEW_HELPER" "" "MODULES;SETTINGS;LINK" ${ARGN})

    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE ${ARG_MODULES} ${ARG_LINK}
        PUBLIC juce::juce_recommended_config_flags)
    target_compile_definitions(${name} PUBLIC ${ARG_SETTINGS})

    if(ARG_EMBEDDED_WEB_VIEW_HELPER AND (CMAKE_SYSTEM_NAME STREQUAL "Linux"))
        # WebKitGTK's headers (it is loaded at run time) and the helper that
        # hosts it, written out and started when a web view opens.
        target_link_libraries(${name} PRIVATE juce::pkgconfig_JUCE_BROWSER_LINUX_DEPS)
        juce_link_with_embedded_linux_subprocess(${name})
    endif()
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        # Debian's JUCE takes PNG and JPEG from the system.
        target_link_libraries(${name} PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()

    # Users see what the modules were compiled with. PRIVATE static
    # dependencies already reach their links as link-only items.
    target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name} SYSTEM INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)

    # Linked into plug-in bundles: position independent, exporting nothing.
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Settings every configuration of ours shares: no network code, no formats or
# audio back ends the product does not use.
set(VORLUND_JUCE_COMMON_SETTINGS
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_JACK=0
    JUCE_ALSA=1)

# Our own targets: the same position-independent, hidden-symbol code as the
# JUCE library they link, and JUCE's recommended warnings, kept free of warnings.
function(vorlund_library_properties target)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

function(vorlund_warnings target)
    target_link_libraries(${target} PRIVATE juce::juce_recommended_warning_flags)
endfunction()
