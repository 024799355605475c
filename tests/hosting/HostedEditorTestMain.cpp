#include "BundlePaths.h"
#include "MessageLoopMain.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (!vorlund::hosting::takeBundleArguments (argc, argv))
        return 2;
    vorlund::test::runAsAnApplication();
    // Processes whose parent ends are handed to this one, so that none that
    // an editor started can escape the count of those left behind.
    prctl (PR_SET_CHILD_SUBREAPER, 1);
    juce::ScopedJuceInitialiser_GUI juce;
    return vorlund::test::runBesideTheMessageLoop ([] { return RUN_ALL_TESTS(); });
}
