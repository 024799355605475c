#include "OpenEditor.h"
#include "ParameterIds.h"
#include "editor/ScriptNumbers.h"

// The face as the plug-in's own web view draws it, at fixed readings and once
// settled, against committed screenshots: no pixel may differ by more than 8
// levels in any channel, and the mean of each pixel's largest channel difference
// must stay under 1 level.
//
// VORLUND_LOOK_UPDATE=1 writes the fixtures instead of comparing (only when the
// look is meant to change). The latest captures land in the build folder.
namespace
{
using namespace vorlund::test;

const juce::File fixtures{ VORLUND_LOOK_FIXTURES };
const juce::File captures{ VORLUND_LOOK_CAPTURES };
constexpr int maxLevelDelta = 8;
constexpr double maxMeanDelta = 1.0;

struct LookDifference
{
    bool sameSize = false;
    int differing = 0;
    int maxDelta = 0;
    double fraction = 1.0;
    double meanDelta = 255.0;
};

LookDifference lookDifference (const juce::Image& actual, const juce::Image& expected)
{
    LookDifference d;
    d.sameSize = actual.isValid() && expected.isValid() && actual.getBounds() == expected.getBounds();
    if (!d.sameSize)
        return d;

    std::int64_t summedDelta = 0;
    for (int y = 0; y < actual.getHeight(); ++y)
        for (int x = 0; x < actual.getWidth(); ++x)
        {
            const auto a = actual.getPixelAt (x, y);
            const auto e = expected.getPixelAt (x, y);
            const auto delta = std::max ({ std::abs (a.getRed() - e.getRed()), std::abs (a.getGreen() - e.getGreen()),
                                           std::abs (a.getBlue() - e.getBlue()) });
            d.differing += delta > 0 ? 1 : 0;
            d.maxDelta = std::max (d.maxDelta, delta);
            summedDelta += delta;
        }
    const auto pixels = static_cast<double> (actual.getWidth() * actual.getHeight());
    d.fraction = d.differing / pixels;
    d.meanDelta = static_cast<double> (summedDelta) / pixels;
    return d;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    const auto d = lookDifference (a, b);
    return d.sameSize && d.differing == 0;
}

// The editor's area of its window, as the user sees it, grabbed by ImageMagick
// from the X server: the web view draws in a child process's window, which no
// component snapshot would include. The window is grabbed by its id, and the
// editor cut out of it, so a window that the X server placed elsewhere than
// asked is still found.
juce::Image grabEditor (EditorWindow& open, const juce::File& png)
{
    const auto [windowId, area] = onMessageThread (
        [&]
        {
            auto* peer = open.window->getPeer();
            const auto id = juce::String (
                peer != nullptr ? reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()) : 0);
            return std::make_pair (id, open.window->getLocalArea (open.editor, open.editor->getLocalBounds()));
        });
    juce::ChildProcess grab;
    const auto crop = juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+"
                      + juce::String (area.getX()) + "+" + juce::String (area.getY());
    if (windowId == "0"
        || !grab.start (
            juce::StringArray{ "import", "-window", windowId, "-crop", crop, "+repage", png.getFullPathName() })
        || !grab.waitForProcessToFinish (30000) || grab.getExitCode() != 0)
        return {};
    return juce::PNGImageFormat::loadFrom (png);
}

class FaceLookTest : public EditorWebViewTest
{
protected:
    // Fixed readings: a deterministic programme, then no more audio, so every
    // push carries the same figures.
    void SetUp() override
    {
        EditorWebViewTest::SetUp();
        play (997.0, -14.0, -17.0, 0.9, 4.0);
        pointerAway();
    }

    void pointerAway()
    {
        // The pointer away from the face, so that only the test moves it.
        onMessageThread (
            []
            {
                const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
                juce::Desktop::getInstance().setMousePosition (screen.getBottomRight() - juce::Point<int> (2, 2));
                return 0;
            });
    }

    // The page shows the pushed readings, transitions have finished, and two
    // grabs in a row are the same: then the face is compared or recorded.
    void expectLooksAsBefore (EditorWindow& open, const juce::String& name)
    {
        const auto expectedLufs = juce::String (processor.meters.integratedLufs() >= 0.0f ? "+" : "")
                                  + vorlund::bridge::formatLevel (processor.meters.integratedLufs());
        ASSERT_TRUE (open.waitForText ("document.querySelector('.vd-lufs-val').textContent", expectedLufs));
        ASSERT_TRUE (open.waitForText ("document.getAnimations().length", "0"));

        // WebKit repaints what changed, and a blurred shadow drawn in pieces can
        // differ by a level or two from one drawn whole: hide the face for a frame,
        // so that what is compared is one whole drawing of the settled face.
        ASSERT_EQ (open.run ("(function(){var r=document.getElementById('vd-root');r.style.visibility='hidden';"
                             "window.vorlundRepainted=false;requestAnimationFrame(function(){requestAnimationFrame("
                             "function(){r.style.visibility='';window.vorlundRepainted=true;});});return true;})()"),
                   juce::var (true));
        ASSERT_TRUE (open.waitForText ("window.vorlundRepainted?'yes':'no'", "yes"));

        captures.createDirectory();
        const auto file = captures.getChildFile (name);
        juce::Image shot, previous;
        const auto settled = waitFor (
            [&]
            {
                previous = shot;
                shot = grabEditor (open, file);
                return shot.isValid() && previous.isValid() && sameImage (shot, previous);
            },
            30s);
        ASSERT_TRUE (settled) << "the face kept changing or could not be grabbed: " << file.getFullPathName();

        const auto fixture = fixtures.getChildFile (name);
        if (juce::SystemStats::getEnvironmentVariable ("VORLUND_LOOK_UPDATE", {}) == "1")
        {
            ASSERT_TRUE (file.copyFileTo (fixture));
            return;
        }
        const auto d = lookDifference (shot, juce::PNGImageFormat::loadFrom (fixture));
        ASSERT_TRUE (d.sameSize) << name << ": no fixture of the same size at " << fixture.getFullPathName();
        EXPECT_TRUE (d.maxDelta <= maxLevelDelta && d.meanDelta < maxMeanDelta)
            << name << ": " << d.differing << " pixels (" << 100.0 * d.fraction << " %) differ, by up to " << d.maxDelta
            << " levels, " << d.meanDelta << " on average; the capture is " << file.getFullPathName();
    }
};

TEST_F (FaceLookTest, DarkSkin)
{
    EditorWindow open (processor, PageStart::mountedBeforeTheFirstTick);
    ASSERT_TRUE (open.waitUntilWired());
    expectLooksAsBefore (open, "webkit-dark.png");
}

// Where a programme leaves the marks at one push: bars of different lengths,
// one of them only a few pixels long, and the correlation dot left of centre.
TEST_F (FaceLookTest, AMovingProgrammeAtOnePush)
{
    play (997.0, -17.4, -36.5, 1.9, 4.0);
    EditorWindow open (processor, PageStart::mountedBeforeTheFirstTick);
    ASSERT_TRUE (open.waitUntilWired());
    ASSERT_TRUE (open.waitForText ("(function(){var w=document.querySelectorAll('.vd-rms')[1].getBoundingClientRect()"
                                   ".width;return w>0&&w<12?'short':'width '+w;})()",
                                   "short"));
    expectLooksAsBefore (open, "webkit-moving.png");
}

TEST_F (FaceLookTest, LightSkin)
{
    setParameter (vorlund::ids::skin, 1.0f);
    EditorWindow open (processor, PageStart::mountedBeforeTheFirstTick);
    ASSERT_TRUE (open.waitUntilWired());
    ASSERT_TRUE (open.waitForText ("document.querySelector('[data-skin]').getAttribute('data-skin')", "light"));
    expectLooksAsBefore (open, "webkit-light.png");
}

TEST_F (FaceLookTest, MidSideWithASoloedLaneAndTheTooltip)
{
    setParameter (vorlund::ids::encoding, 0.5f); // Mid/Side
    setParameter (vorlund::ids::solo1, 1.0f);
    setParameter (vorlund::ids::vuRef, 0.0f); // -18
    EditorWindow open (processor, PageStart::mountedBeforeTheFirstTick);
    ASSERT_TRUE (open.waitUntilWired());
    ASSERT_TRUE (open.waitForText (
        "[].map.call(document.querySelectorAll('.vd-track'),function(t){return t.getAttribute('data-lane');}).join()",
        "M,S"));

    // The overlay on, and the pointer over the -12 calibration button.
    ASSERT_EQ (
        open.run ("(function(){document.querySelector('[data-bind=\"help.tooltips\"]').click();return true;})()"),
        juce::var (true));
    const auto hover = juce::String (
        "(function(){var b=[].slice.call(document.querySelectorAll('[data-bind=\"vu.ref\"] button')).find(function(e){"
        "return e.textContent.trim()==='-12';});b.dispatchEvent(new MouseEvent('mousemove',{bubbles:true}));"
        "return true;})()");
    ASSERT_TRUE (waitFor (
        [&]
        {
            open.run (hover);
            return open.text ("(document.querySelector('.vd-tip-title')||{}).textContent") == "0 REF";
        }));
    expectLooksAsBefore (open, "webkit-midside-solo-tooltip.png");
}

} // namespace
