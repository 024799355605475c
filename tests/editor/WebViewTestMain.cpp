#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstring>
#include <thread>

// JUCE's Linux web view runs WebKitGTK in a child process.
extern "C" int juce_gtkWebkitMain (int argc, const char* const* argv);

namespace
{
juce::JUCEApplicationBase* noApplication() { return nullptr; }
} // namespace

// The tests run on their own thread while this one runs JUCE's message loop,
// as a host's would, so that the web view's events and script results arrive
// while a test waits for them.
int main (int argc, char** argv)
{
    if (argc >= 2 && std::strcmp (argv[1], "--juce-gtkwebkitfork-child") == 0)
        return juce_gtkWebkitMain (argc, argv);

    // Marks this process as an application: the web view then starts its
    // browser child by running this executable again with the flag above,
    // instead of loading it as a plug-in library.
    juce::JUCEApplicationBase::createInstance = &noApplication;

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;

    int result = 1;
    std::thread tests (
        [&result]
        {
            result = RUN_ALL_TESTS();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
    juce::MessageManager::getInstance()->runDispatchLoop();
    tests.join();
    return result;
}
