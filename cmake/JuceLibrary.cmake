# JUCE compiled once, and linked by everything of ours.
#
# JUCE's module targets carry their sources, so every target that links one
# compiles the module again. Instead, the modules are compiled once, into an
# object library, and a configuration is a static library of those objects.
# The few modules whose settings a second configuration changes (the test
# hosts' plug-in hosting) are compiled by each configuration on its own, so
# that a variant costs one module, not all of JUCE. Users link a
# configuration and compile against the same class layouts, never the module
# sources: it re-exports exactly what its modules were compiled with (the
# definitions JUCE generates, such as JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED,
# JUCE_MODULE_AVAILABLE_*, DEBUG or NDEBUG and LINUX, the settings given here,
# and the include directories).
#
#   vorlund_add_juce_library(<name>
#       MODULES <juce::module>...          modules (their dependencies follow)
#       SETTINGS <NAME=value>...           module settings of this configuration
#       [LINK <target>...]                 further PRIVATE dependencies (system libraries)
#       [EMBEDDED_WEB_VIEW_HELPER]         on Linux, the web view's child process
#                                          embedded, as JUCE does for plug-ins
#       [PER_CONFIGURATION <juce::module>...])  modules each configuration compiles itself
#
#   vorlund_add_juce_variant(<name> OF <library>
#       SETTINGS <NAME=value>...           settings that differ; only the library's
#                                          PER_CONFIGURATION modules may read them
#       [COMPILE_OPTIONS <option>...])     for those modules' own compile

# JUCE's recommended flags, but a target may lower a Release build's -O3 to
# -O1 (VORLUND_QUICK_RELEASE, which a target takes from its folder if it has
# none of its own): the test programs, whose compile is most of the test build
# while their run is mostly the products' code, compiled at -O3 into the
# libraries they link.
define_property(DIRECTORY PROPERTY VORLUND_QUICK_RELEASE INHERITED)
define_property(TARGET PROPERTY VORLUND_QUICK_RELEASE INHERITED)
set(VORLUND_GCC_LIKE_COMPILER OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang|AppleClang)$")
    set(VORLUND_GCC_LIKE_COMPILER ON)
endif()
add_library(vorlund_config_flags INTERFACE)
if(VORLUND_GCC_LIKE_COMPILER)
    target_compile_options(vorlund_config_flags INTERFACE
        $<$<CONFIG:Debug>:-g -O0>
        $<$<CONFIG:Release>:$<IF:$<BOOL:$<TARGET_PROPERTY:VORLUND_QUICK_RELEASE>>,-O1,-O3>>)
else()
    target_link_libraries(vorlund_config_flags INTERFACE juce::juce_recommended_config_flags)
endif()

function(vorlund_add_juce_library name)
    cmake_parse_arguments(ARG "EMBEDDED_WEB_VIEW_HELPER" "" "MODULES;SETTINGS;LINK;PER_CONFIGURATION" ${ARGN})

    set(modules ${name}_modules)
    add_library(${modules} OBJECT)
    target_link_libraries(${modules}
        PRIVATE ${ARG_MODULES} ${ARG_LINK}
        PUBLIC vorlund_config_flags)
    target_compile_definitions(${modules} PUBLIC ${ARG_SETTINGS})

    if(ARG_EMBEDDED_WEB_VIEW_HELPER AND (CMAKE_SYSTEM_NAME STREQUAL "Linux"))
        # WebKitGTK's headers (it is loaded at run time) and the helper that
        # hosts it, written out and started when a web view opens.
        target_link_libraries(${modules} PRIVATE juce::pkgconfig_JUCE_BROWSER_LINUX_DEPS)
        juce_link_with_embedded_linux_subprocess(${modules})
    endif()
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        # Debian's JUCE takes PNG and JPEG from the system.
        target_link_libraries(${modules} PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()

    # The modules each configuration compiles itself are left out here; the
    # property is this folder's, where nothing else compiles them.
    set(own_sources)
    foreach(module IN LISTS ARG_PER_CONFIGURATION)
        get_target_property(sources ${module} INTERFACE_JUCE_MODULE_SOURCES)
        list(APPEND own_sources ${sources})
    endforeach()
    if(own_sources)
        set_source_files_properties(${own_sources} PROPERTIES HEADER_FILE_ONLY TRUE)
    endif()
    set_target_properties(${modules} PROPERTIES VORLUND_PER_CONFIGURATION_SOURCES "${own_sources}")
    _vorlund_hidden_position_independent(${modules})

    _vorlund_juce_configuration(${name} ${modules} "" "")
endfunction()

function(vorlund_add_juce_variant name)
    cmake_parse_arguments(ARG "" "OF" "SETTINGS;COMPILE_OPTIONS" ${ARGN})
    _vorlund_juce_configuration(${name} ${ARG_OF}_modules "${ARG_SETTINGS}" "${ARG_COMPILE_OPTIONS}")
endfunction()

# A configuration: the shared module objects, its own compile of the
# per-configuration modules, and what users need to see.
function(_vorlund_juce_configuration name modules settings options)
    add_library(${name} STATIC)
    target_link_libraries(${name} PRIVATE ${modules} PUBLIC vorlund_config_flags)

    # Each module source through a one-line file of this configuration's own,
    # so that its compile is this configuration's and nobody else's.
    get_target_property(own_sources ${modules} VORLUND_PER_CONFIGURATION_SOURCES)
    foreach(source IN LISTS own_sources)
        get_filename_component(file_name "${source}" NAME)
        set(wrapper "${CMAKE_CURRENT_BINARY_DIR}/${name}/${file_name}")
        file(CONFIGURE OUTPUT "${wrapper}" CONTENT "#include \"${source}\"\n")
        target_sources(${name} PRIVATE "${wrapper}")
    endforeach()
    target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:${modules},COMPILE_DEFINITIONS> ${settings})
    target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${modules},INCLUDE_DIRECTORIES>)
    target_compile_options(${name} PRIVATE $<TARGET_PROPERTY:${modules},COMPILE_OPTIONS> ${options})
    if(VORLUND_GCC_LIKE_COMPILER)
        # The modules' options carry their own -O3; a quick configuration's
        # optimisation comes after them.
        target_compile_options(${name} PRIVATE
            $<$<AND:$<CONFIG:Release>,$<BOOL:$<TARGET_PROPERTY:VORLUND_QUICK_RELEASE>>>:-O1>)
    endif()

    # Users see what the modules were compiled with. PRIVATE static
    # dependencies already reach their links as link-only items.
    target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${modules},COMPILE_DEFINITIONS> ${settings})
    target_include_directories(${name} SYSTEM INTERFACE $<TARGET_PROPERTY:${modules},INCLUDE_DIRECTORIES>)
    _vorlund_hidden_position_independent(${name})
    # A JUCE module source is a whole module already; two do not share a file.
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
endfunction()

# Linked into plug-in bundles: position independent, exporting nothing.
function(_vorlund_hidden_position_independent target)
    set_target_properties(${target} PROPERTIES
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
    _vorlund_hidden_position_independent(${target})
endfunction()

function(vorlund_warnings target)
    target_link_libraries(${target} PRIVATE juce::juce_recommended_warning_flags)
endfunction()
