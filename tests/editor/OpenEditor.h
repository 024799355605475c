#pragma once

#include "MessageThread.h"
#include "PluginProcessor.h"
#include "editor/WebUiEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

// The host side of the web-view tests: a processor, its editor open in a
// window under Xvfb, and the page inside it reached by script.
namespace vorlund::test
{
using namespace std::chrono_literals;

inline juce::String clickButton (const juce::String& label)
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
                // The editor at the window's own corner, as a host places it:
                // with no window manager a native title bar is no bar at all.
                window->setUsingNativeTitleBar (true);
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
    void play (double frequency, double dbfs, double seconds) { play (frequency, dbfs, dbfs, 0.0, seconds); }

    // A sine at its own level in each channel, the right one ahead by a phase.
    void play (double frequency, double leftDbfs, double rightDbfs, double rightPhase, double seconds)
    {
        const auto left = std::pow (10.0, leftDbfs / 20.0);
        const auto right = std::pow (10.0, rightDbfs / 20.0);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        for (int done = 0; done < static_cast<int> (seconds * sampleRate); done += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto angle =
                    juce::MathConstants<double>::twoPi * frequency * static_cast<double> (phase++) / sampleRate;
                block.setSample (0, i, static_cast<float> (left * std::sin (angle)));
                block.setSample (1, i, static_cast<float> (right * std::sin (angle + rightPhase)));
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

} // namespace vorlund::test
