// Linked into the sanitized build's programs that open web views or load
// plug-ins: the test programs and hosts, JUCE's subprocess helper and the
// Standalone.

#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

#include <fstream>
#include <iterator>
#include <string>

// The web view's child process (JUCE's helper, or the program run again with
// the flag) runs GTK and WebKit alone, whose caches live until exit, so its
// leak check would report only theirs.
extern "C" __attribute__ ((visibility ("default"))) int __lsan_is_turned_off()
{
    std::ifstream commandLine ("/proc/self/cmdline", std::ios::binary);
    const std::string arguments{ std::istreambuf_iterator<char> (commandLine), {} };
    return arguments.find ("--juce-gtkwebkitfork-child") != std::string::npos ? 1 : 0;
}

// Libraries stay loaded until exit. JUCE unloads WebKit and GTK, and hosts
// unload plug-ins; what those libraries keep in their globals would then count
// as leaked, while for a library a program links it counts as reachable.
extern "C" __attribute__ ((visibility ("default"))) int dlclose (void*) noexcept
{
    return 0;
}
