# The sanitized configurations: ThreadSanitizer (VORLUND_TSAN) for the thread
# tests, and AddressSanitizer with UndefinedBehaviorSanitizer
# (VORLUND_SANITIZE, clang) for everything, the fuzz targets included.
option(VORLUND_TSAN "Build everything with ThreadSanitizer" OFF)
option(VORLUND_SANITIZE
    "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer (clang), and the fuzz targets" OFF)

if(VORLUND_TSAN)
    add_compile_options(-fsanitize=thread -g -O1)
    add_link_options(-fsanitize=thread)
endif()

if(VORLUND_SANITIZE)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VORLUND_SANITIZE needs clang (CC=clang CXX=clang++)")
    endif()
    # Undefined behaviour stops the program like any other finding. Every
    # object also carries libFuzzer's coverage, so the fuzz targets are guided
    # through JUCE's readers and our own code alike.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fsanitize=fuzzer-no-link -fno-omit-frame-pointer -g)
    # The plug-in binaries are shared libraries linked with --no-undefined:
    # they need the runtime as a library of its own, which every program then
    # shares, found through the run path.
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" --print-runtime-dir
        OUTPUT_VARIABLE sanitizer_runtime_dir OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    add_link_options(-fsanitize=address,undefined -shared-libsan "LINKER:-rpath,${sanitizer_runtime_dir}")
endif()

# Programs that open web views or load plug-ins: their web-view child skips
# the leak check, and libraries stay loaded until exit (see the source).
function(vorlund_sanitizer_hooks)
    if(VORLUND_SANITIZE)
        foreach(target IN LISTS ARGN)
            if(TARGET ${target})
                target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/sanitizers/SanitizedProgramHooks.cpp")
            endif()
        endforeach()
    endif()
endfunction()
