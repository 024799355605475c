#include "MessageThread.h"
#include "ParameterIds.h"
#include "PluginProcessor.h"
#include "editor/ManualSearch.h"
#include "editor/ScriptNumbers.h"
#include "editor/WebUiEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

// The editor with its real web view, in a window, under Xvfb: the page is
// served from memory, the timer's pushes show in it, and clicks in it reach the
// processor.
namespace
{
using namespace std::chrono_literals;
using vorlund::test::evaluate;
using vorlund::test::onMessageThread;
using vorlund::test::waitFor;

juce::String clickButton (const juce::String& label)
{
    return "(function(){var b=[].slice.call(document.querySelectorAll('button')).find(function(e){"
           "return e.textContent.trim()==='"
           + label + "';});if(!b)return false;b.click();return true;})()";
}

// How the page comes up in a test's editor.
enum class PageStart
{
    // As in a host: the timer loads the page on its 16th tick and its windows
    // run from the editor's construction.
    byTheEditor,
    // The timer waits until the page has mounted, then runs from its first
    // tick. The push windows count ticks since construction, and WebKitGTK
    // starting cold on a loaded machine can take longer to mount the page
    // than they last; holding the timer makes the tests of what the windows
    // carry independent of that.
    mountedBeforeTheFirstTick,
};

// The host side of one open editor: a window holding the processor's editor.
class EditorWindow
{
public:
    EditorWindow (VorlundProcessor& processor, PageStart start)
    {
        onMessageThread (
            [this, &processor, start]
            {
                window = std::make_unique<juce::DocumentWindow> ("Vorlund", juce::Colours::black, 0);
                editor = dynamic_cast<WebUiEditor*> (processor.createEditorIfNeeded());
                if (start == PageStart::mountedBeforeTheFirstTick)
                    editor->stopTimer();
                window->setContentOwned (editor, true);
                window->setTopLeftPosition (0, 0);
                window->setVisible (true);
                for (auto* child : editor->getChildren())
                    if (auto* found = dynamic_cast<juce::WebBrowserComponent*> (child))
                        web = found;

                // Now with a window peer, as a host that lays the editor out
                // once it is on screen: this loads the page.
                if (start == PageStart::mountedBeforeTheFirstTick)
                    editor->resized();
                return 0;
            });

        if (start == PageStart::mountedBeforeTheFirstTick)
        {
            mounted = waitFor ([this] { return text ("!!window.HV&&!!document.querySelector('[data-skin]')") == "1"; },
                               std::chrono::seconds (60));
            onMessageThread (
                [this]
                {
                    editor->startTimer (33);
                    return 0;
                });
        }
    }

    ~EditorWindow()
    {
        onMessageThread (
            [this]
            {
                window.reset();
                return 0;
            });
    }

    std::optional<juce::var> run (const juce::String& script) { return evaluate (*web, script); }

    juce::String text (const juce::String& expression)
    {
        const auto result = run (expression);
        return result.has_value() ? result->toString() : juce::String ("<no answer>");
    }

    // The page has mounted its bridge object and the wiring script has
    // replaced the page's own do-nothing sender with the one to the editor.
    bool waitUntilWired()
    {
        return mounted
               && waitFor (
                   [this]
                   {
                       const auto wired = run ("!!(window.HV&&typeof window.HV.setMeter==='function'"
                                               "&&String(window.HV.onParam).indexOf('hvparam')>=0"
                                               "&&document.querySelector('[data-skin]'))");
                       return wired.has_value() && static_cast<bool> (*wired);
                   });
    }

    // The editor has stopped pushing parameter values: the page's pushes are
    // counted until a second passes without one.
    bool waitUntilParameterPushesStop()
    {
        const auto counting = run ("(function(){window.pushes=0;var f=window.HV.setParam;window.HV.setParam="
                                   "function(){window.pushes++;return f.apply(this,arguments);};return true;})()");
        return counting == juce::var (true)
               && waitFor (
                   [this]
                   {
                       const auto now = text ("window.pushes");
                       std::this_thread::sleep_for (std::chrono::seconds (1));
                       return now == text ("window.pushes");
                   },
                   std::chrono::seconds (30));
    }

    bool waitForText (const juce::String& expression, const juce::String& expected,
                      std::chrono::milliseconds timeout = std::chrono::seconds (20))
    {
        return waitFor ([&] { return text (expression) == expected; }, timeout);
    }

    bool mounted = true;
    std::unique_ptr<juce::DocumentWindow> window;
    WebUiEditor* editor = nullptr;
    juce::WebBrowserComponent* web = nullptr;
};

class EditorWebViewTest : public ::testing::Test
{
protected:
    void SetUp() override { processor.prepareToPlay (sampleRate, blockSize); }

    // Hosts create and destroy a plug-in on the message thread, where its
    // timers and asynchronous updates run.
    void TearDown() override
    {
        onMessageThread (
            [this]
            {
                owned.reset();
                return 0;
            });
    }

    // A sine in both channels, as a host would play it.
    void play (double frequency, double dbfs, double seconds)
    {
        const auto amplitude = std::pow (10.0, dbfs / 20.0);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        for (int done = 0; done < static_cast<int> (seconds * sampleRate); done += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = static_cast<float> (
                    amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * (phase++) / sampleRate));
                block.setSample (0, i, sample);
                block.setSample (1, i, sample);
            }
            processor.processBlock (block, midi);
        }
    }

    void setParameter (const char* id, float normalised)
    {
        onMessageThread (
            [&]
            {
                processor.parameters.getParameter (id)->setValueNotifyingHost (normalised);
                return 0;
            });
    }

    juce::String choice (const char* id)
    {
        return onMessageThread (
            [&] {
                return dynamic_cast<juce::AudioParameterChoice&> (*processor.parameters.getParameter (id))
                    .getCurrentChoiceName();
            });
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;
    std::unique_ptr<VorlundProcessor> owned = onMessageThread ([] { return std::make_unique<VorlundProcessor>(); });
    VorlundProcessor& processor = *owned;
    long long phase = 0;
};

TEST_F (EditorWebViewTest, OpensAsAFixedWindowThatTheWebViewFills)
{
    EditorWindow open (processor, PageStart::mountedBeforeTheFirstTick);
    ASSERT_NE (open.web, nullptr);

    onMessageThread (
        [&]
        {
            EXPECT_EQ (open.editor->getWidth(), 1024);
            EXPECT_EQ (open.editor->getHeight(), 512);
            EXPECT_FALSE (open.editor->isResizable());
            EXPECT_EQ (open.web->getBounds(), juce::Rectangle<int> (0, 0, 1024, 512));
            EXPECT_TRUE (open.editor->isTimerRunning());
            return 0;
        });

    ASSERT_TRUE (open.waitUntilWired());

    // The embedding style is installed once, however often the wiring runs,
    // and pins the face over the whole view.
    EXPECT_TRUE (open.waitForText ("document.querySelectorAll('#hv-embedfix').length", "1"));
    // WebKit gives the page the view's size a little after the view has it.
    const auto faceBounds = "(function(){var r=document.querySelector('[data-skin]').getBoundingClientRect();"
                            "return [r.left,r.top,r.width,r.height].join(',');})()";
    EXPECT_TRUE (open.waitForText (faceBounds, "0,0,1024,512")) << open.text (faceBounds);
    EXPECT_EQ (open.text ("window.HV.productToken"), "vorlund");
}

TEST_F (EditorWebViewTest, LoudnessReadoutShowsThePushedFigure)
{
    play (997.0, -20.0, 5.0);

    // What the timer pushes: the integrated loudness (the page's default
    // window), printed with one decimal; the page adds "+" from 0 up.
    const double pushed = processor.meters.integratedLufs();
    EXPECT_NEAR (pushed, -20.0, 0.5) << "a -20 dBFS sine in both channels";
    const auto expected = (pushed >= 0.0 ? "+" : "") + vorlund::bridge::formatLevel (pushed);

    // The meter script goes out on every tick, so this holds however late
    // the page mounts: the editor runs as in a host.
    EditorWindow open (processor, PageStart::byTheEditor);
    EXPECT_TRUE (open.waitForText ("document.querySelector('.vd-lufs-val').textContent", expected, 60s))
        << "the page shows " << open.text ("document.querySelector('.vd-lufs-val').textContent") << ", expected "
        << expected;
}

TEST_F (EditorWebViewTest, SkinSetBeforeOpeningShows)
{
    setParameter (vorlund::ids::skin, 1.0f);
    ASSERT_EQ (choice (vorlund::ids::skin), "Light");

    EditorWindow open (processor, PageStart::mountedBeforeTheFirstTick);
    ASSERT_TRUE (open.waitUntilWired());
    EXPECT_TRUE (open.waitForText ("document.querySelector('[data-skin]').getAttribute('data-skin')", "light"));
    EXPECT_EQ (open.text ("getComputedStyle(document.querySelector('[data-skin]')).getPropertyValue('--surface')"
                          ".trim()"),
               "#dcdcdc");
}

// As a host opens it, with nothing held back: the page is wired and shows the
// plug-in's values once it has loaded. When the web view loads the page afresh
// long after the editor's first seconds (a slow first load, or the page coming
// back after being blanked), that page too gets its sending functions and the
// current values.
TEST_F (EditorWebViewTest, PageLoadedAgainLongAfterOpeningIsWiredWithTheCurrentValues)
{
    EditorWindow open (processor, PageStart::byTheEditor);
    ASSERT_TRUE (open.waitUntilWired());
    EXPECT_TRUE (open.waitForText ("document.querySelector('[data-skin]').getAttribute('data-skin')", "dark"));

    // Past every push window of the editor's first ticks.
    ASSERT_TRUE (open.waitUntilParameterPushesStop());
    setParameter (vorlund::ids::skin, 1.0f);
    ASSERT_EQ (open.run ("(window.vorlundOldPage=true,setTimeout(function(){location.reload();},50),true)"),
               juce::var (true));
    ASSERT_TRUE (waitFor ([&] { return open.text ("typeof window.vorlundOldPage") == "undefined"; }));

    ASSERT_TRUE (open.waitUntilWired());
    EXPECT_TRUE (open.waitForText ("document.querySelector('[data-skin]').getAttribute('data-skin')", "light"));
    ASSERT_EQ (open.run (clickButton ("MID/SIDE")), juce::var (true));
    EXPECT_TRUE (waitFor ([&] { return choice (vorlund::ids::encoding) == "Mid/Side"; }));
}

TEST_F (EditorWebViewTest, ClicksInThePageReachTheProcessor)
{
    processor.meters.truePeakHoldDb.store (-3.0f);
    processor.meters.overCount.store (4);

    EditorWindow open (processor, PageStart::mountedBeforeTheFirstTick);
    ASSERT_TRUE (open.waitUntilWired());
    ASSERT_EQ (choice (vorlund::ids::encoding), "Stereo");

    ASSERT_EQ (open.run (clickButton ("MID/SIDE")), juce::var (true));
    EXPECT_TRUE (waitFor ([&] { return choice (vorlund::ids::encoding) == "Mid/Side"; }));

    EXPECT_FLOAT_EQ (processor.meters.truePeakHoldDb.load(), -3.0f);
    EXPECT_EQ (processor.meters.overCount.load(), 4);
    ASSERT_EQ (open.run (clickButton ("RESET")), juce::var (true));
    EXPECT_TRUE (waitFor (
        [&]
        {
            return processor.meters.overCount.load() == 0
                   && processor.meters.truePeakHoldDb.load() <= vorlund::MeterSnapshot::emptyHoldDb;
        }));
}

TEST_F (EditorWebViewTest, ManualButtonWithoutAManualWritesOneLine)
{
    using juce::File;
    if (vorlund::manual::find (File::getSpecialLocation (File::commonApplicationDataDirectory),
                               File::getSpecialLocation (File::userApplicationDataDirectory), "Vorlund")
        != File())
        GTEST_SKIP() << "a manual is installed on this machine; clicking would open it";

    EditorWindow open (processor, PageStart::mountedBeforeTheFirstTick);
    ASSERT_TRUE (open.waitUntilWired());

    std::ostringstream captured;
    auto* original = onMessageThread ([&captured] { return std::cerr.rdbuf (captured.rdbuf()); });
    const auto clicked = open.run ("(function(){var b=document.querySelector('[data-bind=\"help.manual\"]');"
                                   "if(!b)return false;b.click();return true;})()");
    const auto line = juce::String ("HALVORIN: no local manual found (Vorlund User Manual.pdf)\n");
    const auto written =
        waitFor ([&] { return onMessageThread ([&] { return captured.str() == line.toStdString(); }); }, 10s);
    onMessageThread ([original] { return std::cerr.rdbuf (original); });

    ASSERT_EQ (clicked, juce::var (true));
    EXPECT_TRUE (written) << captured.str();
}

TEST_F (EditorWebViewTest, ReopeningLoadsThePageAfreshWithCurrentParameters)
{
    {
        EditorWindow first (processor, PageStart::mountedBeforeTheFirstTick);
        ASSERT_TRUE (first.waitUntilWired());
        EXPECT_EQ (first.text ("(window.vorlundMarker=7)"), "7");

        ASSERT_TRUE (first.waitUntilParameterPushesStop());

        // A host change now does not reach the open page.
        setParameter (vorlund::ids::skin, 1.0f);
        std::this_thread::sleep_for (700ms);
        EXPECT_EQ (first.text ("document.querySelector('[data-skin]').getAttribute('data-skin')"), "dark");
    }

    EditorWindow second (processor, PageStart::mountedBeforeTheFirstTick);
    ASSERT_TRUE (second.waitUntilWired());
    EXPECT_EQ (second.text ("typeof window.vorlundMarker"), "undefined");
    EXPECT_TRUE (second.waitForText ("document.querySelector('[data-skin]').getAttribute('data-skin')", "light"));
}

} // namespace
