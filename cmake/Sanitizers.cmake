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
    add_link_options(-fsanitize=address,undefined)
endif()

# The web-view child (JUCE's subprocess helper, or the Standalone run again as
# the child) runs GTK and WebKit alone: it skips the leak check.
function(vorlund_web_view_child_skips_leak_check target)
    if(VORLUND_SANITIZE AND TARGET ${target})
        target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/sanitizers/WebViewChildLeakCheck.cpp")
    endif()
endfunction()
