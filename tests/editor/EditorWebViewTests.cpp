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
    // The page counts the pushes, its own interval ticks and the time since
    // the last push, so the stall is measured where the demo would run,
    // however busy the machine.
    ASSERT_EQ (open.run ("(function(){var s=window.vorlundStall={pushes:0,ticks:0,lastPush:Date.now()};"
                         "var f=HV.setMeter;HV.setMeter=function(){s.pushes++;s.lastPush=Date.now();"
                         "return f.apply(this,arguments);};setInterval(function(){s.ticks++;},33);return true;})()"),
               juce::var (true));
    // A few pushes of the same readings first: the face has settled, and a
    // glide that the first push started is over.
    ASSERT_TRUE (waitFor ([&] { return open.text ("window.vorlundStall.pushes>=6?'settled':'no'") == "settled"; }));

    // The timer held, as a stalled message thread holds it.
    onMessageThread (
        [&]
        {
            open.editor->stopTimer();
            return 0;
        });
    const auto shown = open.text (readings);
    ASSERT_EQ (open.text ("(window.vorlundStall.ticks=0)"), "0");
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

// Host automation long after the editor opened: the face follows, and a
// parameter the page changed itself is not sent back over it.
TEST_F (EditorWebViewTest, ParameterChangesFromTheHostShowWhileTheEditorIsOpen)
{
    EditorWindow open (processor, PageStart::mountedBeforeTheFirstTick);
    ASSERT_TRUE (open.waitUntilWired());
    ASSERT_TRUE (open.waitForText ("document.querySelector('[data-skin]').getAttribute('data-skin')", "dark"));
    ASSERT_TRUE (waitFor (
        [&] {
            return onMessageThread ([&]
                                    { return open.editor->pushTicks() > vorlund::PushSchedule::lastParameterTick; });
        },
        60s))
        << "the editor's parameter window never ended";

    setParameter (vorlund::ids::skin, 1.0f);
    EXPECT_TRUE (open.waitForText ("document.querySelector('[data-skin]').getAttribute('data-skin')", "light"));
    setParameter (vorlund::ids::encoding, 0.5f);
    ASSERT_EQ (choice (vorlund::ids::encoding), "Mid/Side");
    EXPECT_TRUE (open.waitForText ("document.querySelector('.vd-lane-tag').textContent", "M"));

    ASSERT_EQ (open.run (clickButton ("STEREO")), juce::var (true));
    EXPECT_TRUE (waitFor ([&] { return choice (vorlund::ids::encoding) == "Stereo"; }));
    EXPECT_TRUE (open.waitForText ("document.querySelector('[data-skin]').getAttribute('data-skin')", "light"));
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

        // Once its first window is over, the editor sends values only when one changes.
        ASSERT_TRUE (first.waitUntilParameterPushesStop());
        EXPECT_EQ (first.text ("document.querySelector('[data-skin]').getAttribute('data-skin')"), "dark");
    }

    // Changed while no editor is open.
    setParameter (vorlund::ids::skin, 1.0f);

    EditorWindow second (processor, PageStart::mountedBeforeTheFirstTick);
    ASSERT_TRUE (second.waitUntilWired());
    EXPECT_EQ (second.text ("typeof window.vorlundMarker"), "undefined");
    EXPECT_TRUE (second.waitForText ("document.querySelector('[data-skin]').getAttribute('data-skin')", "light"));
}

} // namespace
