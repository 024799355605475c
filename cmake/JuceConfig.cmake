# One JUCE configuration for every target that compiles JUCE modules or our
# code against JUCE headers, so that all of them see the same class layouts.
set(VORLUND_JUCE_DEFINITIONS
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_JACK=0
    JUCE_ALSA=1)

# Debian strips JUCE's bundled FLAC; audio-format users link the system copy.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORLUND_SYSTEM_FLAC REQUIRED IMPORTED_TARGET flac)

# Our own libraries (the engine, the analyzer) contain only our code; the
# executables and the plug-in that link them compile the JUCE modules. This
# gives a target (PRIVATE) or its users (INTERFACE) the JUCE headers and the
# shared configuration without pulling module sources in.
function(vorlund_juce_headers target scope)
    get_target_property(juce_modules_dir juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
    target_include_directories(${target} SYSTEM ${scope} ${juce_modules_dir})
    set(available)
    foreach(module IN LISTS ARGN)
        list(APPEND available JUCE_MODULE_AVAILABLE_${module}=1)
    endforeach()
    target_compile_definitions(${target} ${scope}
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
        $<$<PLATFORM_ID:Linux>:LINUX=1>
        ${available}
        ${VORLUND_JUCE_DEFINITIONS})
endfunction()

# Warnings: JUCE's recommended set for our code, kept free of warnings.
function(vorlund_warnings target)
    target_link_libraries(${target} PRIVATE juce::juce_recommended_warning_flags)
endfunction()
