#include "MessageLoopMain.h"

#include <gtest/gtest.h>

#include <cstring>

// JUCE's Linux web view runs WebKitGTK in a child process.
extern "C" int juce_gtkWebkitMain (int argc, const char* const* argv);

int main (int argc, char** argv)
{
    if (argc >= 2 && std::strcmp (argv[1], "--juce-gtkwebkitfork-child") == 0)
        return juce_gtkWebkitMain (argc, argv);

    // As an application, the web view starts its browser child by running
    // this executable again with the flag above, instead of loading it as a
    // plug-in library.
    vorlund::test::runAsAnApplication();

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return vorlund::test::runBesideTheMessageLoop ([] { return RUN_ALL_TESTS(); });
}
