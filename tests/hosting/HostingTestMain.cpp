#include "BundlePaths.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE's message manager and singletons must exist while plug-ins live.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (!vorlund::hosting::takeBundleArguments (argc, argv))
        return 2;
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
