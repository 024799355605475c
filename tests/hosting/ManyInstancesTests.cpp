// Many instances in one host, each with audio running, and some editors open
// at once: closing every editor and then every instance leaves no process or
// thread behind.
#include "BundlePaths.h"
#include "FaceOnScreen.h"
#include "HostedPlugins.h"
#include "MessageThread.h"
#include "PlayingProcessors.h"
#include "ProcessSession.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using vorlund::test::onMessageThread;
using vorlund::test::waitFor;

std::string joined (const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

using Instances = std::vector<std::unique_ptr<juce::AudioPluginInstance>>;

TEST (ManyInstances, ThirtyTwoPlayingWithFourEditorsOpenLeaveNothingBehind)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int instanceCount = 32;
    constexpr int editorCount = 4;
    // From its first window on, a host keeps JUCE's tracker of top-level
    // windows, and with it its timer thread: one window is shown and closed
    // first, so that only what the plug-in leaves behind counts.
    onMessageThread (
        []
        {
            juce::DocumentWindow window ("Vorlund host", juce::Colours::black, 0);
            window.setVisible (true);
            return 0;
        });
    const auto threadsBefore = vorlund::hosting::threadNames();

    Instances instances;
    for (int i = 0; i < instanceCount; ++i)
    {
        juce::String error;
        instances.push_back (onMessageThread (
            [&]
            {
                return vorlund::hosting::loadPlugin (vorlund::hosting::bundlePath ("VST3"), "VST3", sampleRate,
                                                     blockSize, error);
            }));
        ASSERT_NE (instances.back(), nullptr) << "instance " << i << ": " << error;
        instances.back()->prepareToPlay (sampleRate, blockSize);
    }

    {
        vorlund::test::PlayingProcessors audio (instances, sampleRate, blockSize);
        std::vector<std::unique_ptr<juce::DocumentWindow>> windows;
        for (int i = 0; i < editorCount; ++i)
        {
            // Each new editor opens over the others, a little further down,
            // and its face is seen while the others still run below it.
            auto* instance = instances[static_cast<size_t> (i * 7)].get();
            windows.push_back (
                onMessageThread ([instance, i] { return vorlund::hosting::showEditor (*instance, i * 60, i * 100); }));
            const auto windowId = onMessageThread ([&] { return vorlund::hosting::nativeWindowOf (*windows.back()); });
            EXPECT_TRUE (waitFor (
                [windowId] { return vorlund::test::faceShows (vorlund::test::faceColoursInWindow (windowId)); }, 120s))
                << "editor " << i << " shows no meter face";
        }
        EXPECT_TRUE (waitFor ([&] { return audio.periodsPlayed() > 10; }));

        onMessageThread (
            [&windows]
            {
                windows.clear();
                return 0;
            });
        EXPECT_TRUE (waitFor ([] { return vorlund::test::runningDescendants().empty(); }, 60s))
            << "with every editor closed, still running:\n"
            << vorlund::test::describe (vorlund::test::runningDescendants());
    }

    for (auto& instance : instances)
        instance->releaseResources();
    onMessageThread (
        [&instances]
        {
            instances.clear();
            return 0;
        });

    EXPECT_TRUE (waitFor ([] { return vorlund::test::runningDescendants().empty(); }, 60s))
        << "with every instance gone, still running:\n"
        << vorlund::test::describe (vorlund::test::runningDescendants());
    // The plug-in's threads (JUCE's, WebKit's in this process) end with it.
    EXPECT_TRUE (waitFor ([&] { return vorlund::hosting::threadNames().size() <= threadsBefore.size(); }, 30s))
        << "threads now: " << joined (vorlund::hosting::threadNames())
        << "; before the first instance: " << joined (threadsBefore);
}
} // namespace
