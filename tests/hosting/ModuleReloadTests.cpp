// A host that unloads the plug-in's module when its last instance goes, and
// loads it again later, as some hosts do after a scan or when a project
// closes. JUCE's VST3 and LV2 hosting unload the module with its last
// instance, so each cycle here loads it afresh.
#include "BundlePaths.h"
#include "FaceOnScreen.h"
#include "HostedPlugins.h"
#include "MessageThread.h"
#include "PlayingProcessors.h"
#include "ProcessSession.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>

namespace
{
using namespace std::chrono_literals;
using vorlund::test::onMessageThread;
using vorlund::test::waitFor;

#if !VORLUND_LIBRARIES_STAY_LOADED
// Whether a library from the bundle is mapped into this process.
bool bundleIsLoaded (const juce::String& format)
{
    const auto bundle = juce::File (vorlund::hosting::bundlePath (format)).getFullPathName().toStdString();
    std::ifstream maps ("/proc/self/maps");
    std::string line;
    while (std::getline (maps, line))
        if (line.find (bundle) != std::string::npos)
            return true;
    return false;
}
#endif

class ModuleReload : public ::testing::TestWithParam<const char*>
{
};

TEST_P (ModuleReload, TenTimesInOneProcessWithItsEditorOpenWhileAudioPlays)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int cycles = 10;
    const juce::String format = GetParam();
    std::vector<long> residentAfter;

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        juce::String error;
        auto plugin = onMessageThread (
            [&] {
                return vorlund::hosting::loadPlugin (vorlund::hosting::bundlePath (format), format, sampleRate,
                                                     blockSize, error);
            });
        ASSERT_NE (plugin, nullptr) << "cycle " << cycle << ": " << error;
        plugin->prepareToPlay (sampleRate, blockSize);
        {
            vorlund::test::PlayingProcessors audio (*plugin, sampleRate, blockSize);
            auto window = onMessageThread ([&plugin] { return vorlund::hosting::showEditor (*plugin, 0, 0); });
            const auto windowId = onMessageThread ([&window] { return vorlund::hosting::nativeWindowOf (*window); });

            std::optional<vorlund::test::FaceColours> seen;
            const bool shows = waitFor (
                [&]
                {
                    seen = vorlund::test::faceColoursInWindow (windowId);
                    return vorlund::test::faceShows (seen);
                },
                90s);
            EXPECT_TRUE (shows) << "cycle " << cycle << ": no meter face in the editor (surface "
                                << (seen ? seen->surface : -1.0) << ", accent " << (seen ? seen->accent : -1.0) << ")";
            EXPECT_GT (audio.periodsPlayed(), 0);

            onMessageThread (
                [&window]
                {
                    window.reset();
                    return 0;
                });
        }
        plugin->releaseResources();
        onMessageThread (
            [&plugin]
            {
                plugin.reset();
                return 0;
            });

        const bool noneLeft = waitFor ([] { return vorlund::test::runningDescendants().empty(); }, 60s);
        ASSERT_TRUE (noneLeft) << "cycle " << cycle << ", still running:\n"
                               << vorlund::test::describe (vorlund::test::runningDescendants());
        if (HasFailure())
            return;
        residentAfter.push_back (vorlund::hosting::residentKilobytes());
#if !VORLUND_LIBRARIES_STAY_LOADED
        // The host really unloaded it, so the next cycle loads it afresh.
        EXPECT_FALSE (bundleIsLoaded (format)) << "cycle " << cycle << ": the module stayed loaded";
#endif
    }

    // The first cycles load what stays for good (WebKitGTK and GTK, fonts, X's
    // caches); after them a cycle may not keep what it took.
    std::cout << format << " resident memory after each cycle (MB):";
    for (auto kilobytes : residentAfter)
        std::cout << ' ' << kilobytes / 1024;
    std::cout << std::endl;
    const auto growth = residentAfter.back() - residentAfter[2];
    EXPECT_LT (growth, 7 * 4 * 1024) << "grew by " << growth / 1024 << " MB over the last seven cycles";
}

INSTANTIATE_TEST_SUITE_P (Formats, ModuleReload, ::testing::Values ("VST3", "LV2"),
                          [] (const auto& instance) { return std::string (instance.param); });
} // namespace
