#include "OpenEditor.h"
#include "ParameterIds.h"
#include "editor/ManualSearch.h"
#include "editor/ScriptNumbers.h"

#include <sstream>

// The editor with its real web view, in a window, under Xvfb: the page is
// served from memory, the timer's pushes show in it, and clicks in it reach the
// processor.
namespace
{
using namespace vorlund::test;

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
    EXPECT_EQ (open.text ("(function(){var r=document.querySelector('[data-skin]').getBoundingClientRect();"
                          "return [r.left,r.top,r.width,r.height].join(',');})()"),
               "0,0,1024,512");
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

// A host whose message thread stalls sends no pushes for a while. The face
// must then keep the last measured readings: never invent levels of its own.
TEST_F (EditorWebViewTest, AStalledEditorFreezesTheLastReadings)
{
    play (997.0, -14.0, -17.0, 0.9, 4.0);
    const auto expectedLufs = vorlund::bridge::formatLevel (processor.meters.integratedLufs());

    EditorWindow open (processor, PageStart::mountedBeforeTheFirstTick);
    ASSERT_TRUE (open.waitUntilWired());
    ASSERT_TRUE (open.waitForText ("document.querySelector('.vd-lufs-val').textContent", expectedLufs));

    const auto readings = juce::String (
        "[].map.call(document.querySelectorAll('.vd-field-value,.vd-lufs-val,.vd-corr-read,.vd-tp-val,.vd-rms,"
        ".vd-peak,.vd-corr-dot'),function(e){return e.textContent+'|'+e.getAttribute('style');}).join()");
    const auto shown = open.text (readings);

    // The timer held, as a stalled message thread holds it. The page counts
    // its own interval ticks and time since the last push, so the stall is
    // measured where the demo would run, however busy the machine.
    onMessageThread (
        [&]
        {
            open.editor->stopTimer();
            return 0;
        });
    ASSERT_EQ (
        open.run ("(function(){var s=window.vorlundStall={ticks:0,lastPush:Date.now()};"
                  "var f=HV.setMeter;HV.setMeter=function(){s.lastPush=Date.now();return f.apply(this,arguments);};"
                  "setInterval(function(){s.ticks++;},33);return true;})()"),
        juce::var (true));
    ASSERT_TRUE (waitFor (
        [&]
        {
            return open.text ("(function(){var s=window.vorlundStall;"
                              "return s.ticks>=30&&Date.now()-s.lastPush>=1000?'held':'not yet';})()")
                   == "held";
        },
        60s));

    EXPECT_EQ (open.text (readings), shown) << "the face changed its readings while no push came";

    onMessageThread (
        [&]
        {
            open.editor->startTimer (33);
            return 0;
        });
    EXPECT_TRUE (
        waitFor ([&] { return open.text ("Date.now()-window.vorlundStall.lastPush<500?'pushed':'no'") == "pushed"; }))
        << "pushes resume with the timer";
    EXPECT_EQ (open.text (readings), shown);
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

    // Past every push window of the editor's first two seconds.
    juce::Thread::sleep (2500);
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
    if (vorlund::manual::find (vorlund::manual::systemFolders ("Vorlund"), "Vorlund") != juce::File())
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

        // Count the parameter pushes until the editor stops sending them.
        ASSERT_EQ (first.run ("(function(){window.pushes=0;var f=window.HV.setParam;window.HV.setParam=function(){"
                              "window.pushes++;return f.apply(this,arguments);};return true;})()"),
                   juce::var (true));
        ASSERT_TRUE (waitFor (
            [&]
            {
                const auto now = first.text ("window.pushes");
                std::this_thread::sleep_for (1s);
                return now == first.text ("window.pushes");
            },
            30s));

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
