#include "BundlePaths.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <sys/prctl.h>
#include <thread>

namespace
{
juce::JUCEApplicationBase* noApplication() { return nullptr; }
} // namespace

// The tests run on their own thread while this one runs JUCE's message loop,
// as a host's would, so that the plug-ins' editors and timers run.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (!vorlund::hosting::takeBundleArguments (argc, argv))
        return 2;
    // As an application, JUCE installs its X error handler, which ignores
    // errors as desktop hosts do.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    // Processes whose parent ends are handed to this one, so that none that
    // an editor started can escape the count of those left behind.
    prctl (PR_SET_CHILD_SUBREAPER, 1);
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
