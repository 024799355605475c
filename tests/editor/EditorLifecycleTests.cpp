#include "MessageThread.h"
#include "PlayingProcessors.h"
#include "PluginProcessor.h"
#include "ProcessSession.h"

#include <gtest/gtest.h>

// The editor's whole life as hosts live it, with audio on its own thread all
// along: opened and closed over and over, many open at once, and torn down in
// the orders hosts use. The sanitizer build (scripts/test-asan.sh) runs these
// too, where a use after free, a leak or undefined behaviour fails the run.
namespace
{
using namespace std::chrono_literals;
using vorlund::test::evaluate;
using vorlund::test::onMessageThread;
using vorlund::test::waitFor;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// WebKit starting cold on a loaded machine, under the sanitizers, can be slow.
constexpr auto pageTimeout = 180s;

// One plug-in instance in a host: the processor, its audio, and a window
// for its editor.
struct Instance
{
    // Created and destroyed on the message thread, as hosts do.
    Instance()
    {
        processor = onMessageThread ([] { return std::make_unique<VorlundProcessor>(); });
        processor->prepareToPlay (sampleRate, blockSize);
        audio = std::make_unique<vorlund::test::PlayingProcessors> (*processor, sampleRate, blockSize);
    }

    ~Instance()
    {
        closeEditor();
        audio.reset();
        onMessageThread (
            [this]
            {
                processor.reset();
                return 0;
            });
    }

    void openEditor()
    {
        onMessageThread (
            [this]
            {
                window = std::make_unique<juce::DocumentWindow> ("Vorlund", juce::Colours::black, 0);
                auto* editor = processor->createEditorIfNeeded();
                window->setContentOwned (editor, true);
                window->setVisible (true);
                for (auto* child : editor->getChildren())
                    if (auto* found = dynamic_cast<juce::WebBrowserComponent*> (child))
                        web = found;
                return 0;
            });
    }

    void closeEditor()
    {
        onMessageThread (
            [this]
            {
                window.reset();
                web = nullptr;
                return 0;
            });
    }

    // The page has loaded and mounted its face.
    bool pageShows()
    {
        return web != nullptr
               && waitFor (
                   [this]
                   {
                       const auto shown = evaluate (*web, "!!(window.HV&&document.querySelector("
                                                          "'[data-skin]'))");
                       return shown.has_value() && static_cast<bool> (*shown);
                   },
                   pageTimeout);
    }

    std::unique_ptr<VorlundProcessor> processor;
    std::unique_ptr<vorlund::test::PlayingProcessors> audio;
    std::unique_ptr<juce::DocumentWindow> window;
    juce::WebBrowserComponent* web = nullptr;
};

// Once every editor is closed, no web-view process of this test runs on.
void expectNoWebViewProcessLeft()
{
    const bool none = waitFor ([] { return vorlund::test::runningDescendants().empty(); }, 60s);
    EXPECT_TRUE (none) << "still running:\n" << vorlund::test::describe (vorlund::test::runningDescendants());
}

TEST (EditorLifecycle, OpensAndClosesFiftyTimesWhileAudioPlays)
{
    Instance instance;
    for (int cycle = 0; cycle < 50; ++cycle)
    {
        instance.openEditor();
        // Every fifth editor lives until its page shows; the others are
        // closed while WebKit is still starting, as a quick click would.
        if (cycle % 5 == 0)
        {
            ASSERT_TRUE (instance.pageShows()) << "cycle " << cycle;
        }
        instance.closeEditor();
    }
    EXPECT_GT (instance.audio->periodsPlayed(), 0);
    expectNoWebViewProcessLeft();
}

TEST (EditorLifecycle, EightInstancesWithTheirEditorsOpenAtOnce)
{
    // Each page is seen as it opens, and every one again once all are open.
    std::vector<std::unique_ptr<Instance>> instances;
    for (int i = 0; i < 8; ++i)
    {
        instances.push_back (std::make_unique<Instance>());
        instances.back()->openEditor();
        ASSERT_TRUE (instances.back()->pageShows()) << "instance " << i << " as it opened";
    }
    for (size_t i = 0; i < instances.size(); ++i)
        ASSERT_TRUE (instances[i]->pageShows()) << "instance " << i << " with all open";

    // Closed in another order than opened.
    for (auto i : { 3, 0, 7, 1, 6, 2, 5, 4 })
        instances[static_cast<size_t> (i)].reset();
    expectNoWebViewProcessLeft();
}

TEST (EditorLifecycle, EditorClosedAfterTheHostReleasedTheProcessor)
{
    Instance instance;
    instance.openEditor();
    ASSERT_TRUE (instance.pageShows());

    instance.audio.reset();
    instance.processor->releaseResources();
    instance.closeEditor();
    onMessageThread (
        [&instance]
        {
            instance.processor.reset();
            return 0;
        });
    expectNoWebViewProcessLeft();
}

TEST (EditorLifecycle, ProcessorDestroyedRightAfterTheEditorCloses)
{
    Instance instance;
    instance.openEditor();
    ASSERT_TRUE (instance.pageShows());

    instance.audio.reset();
    // In one go on the message thread, as a host removing the plug-in does.
    onMessageThread (
        [&instance]
        {
            instance.window.reset();
            instance.web = nullptr;
            instance.processor.reset();
            return 0;
        });
    expectNoWebViewProcessLeft();
}

TEST (EditorLifecycle, EditorOpenAcrossReleaseAndPrepareAgain)
{
    Instance instance;
    instance.openEditor();
    ASSERT_TRUE (instance.pageShows());

    // A host that stops, changes its rate and starts again with the editor open.
    instance.audio.reset();
    instance.processor->releaseResources();
    instance.processor->prepareToPlay (44100.0, 512);
    instance.audio = std::make_unique<vorlund::test::PlayingProcessors> (*instance.processor, 44100.0, 512);
    ASSERT_TRUE (waitFor ([&instance] { return instance.audio->periodsPlayed() > 20; }));
    ASSERT_TRUE (instance.pageShows());

    instance.closeEditor();
    expectNoWebViewProcessLeft();
}

} // namespace
