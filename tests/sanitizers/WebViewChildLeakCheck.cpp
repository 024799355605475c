// Linked into the sanitized build's web-view child processes: JUCE's
// subprocess helper and the Standalone, which re-runs itself as the child.
// That process runs GTK and WebKit alone, whose caches live until exit, so
// its leak check would report only theirs.

#include <fstream>
#include <iterator>
#include <string>

extern "C" __attribute__ ((visibility ("default"))) int __lsan_is_turned_off()
{
    std::ifstream commandLine ("/proc/self/cmdline", std::ios::binary);
    const std::string arguments{ std::istreambuf_iterator<char> (commandLine), {} };
    return arguments.find ("--juce-gtkwebkitfork-child") != std::string::npos ? 1 : 0;
}
