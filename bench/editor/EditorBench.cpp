// What the open editor costs while audio plays. The real editor shows its page
// in its web view; an audio thread feeds the processor in real time; the CPU
// time of the whole process tree (this host, JUCE's web-view helper child and
// WebKit's web and network processes) over a window is given as % of one
// core, for the face with moving readings, the face with constant readings and
// a trivial page in the same web view, with the ratios between them. Beside
// the CPU it counts what the X server repaints in each window (ScreenDamage):
// pixels per second, and rectangles per push of the meter script.
//
//   bench/editor/run-editor-bench.sh [options]   (a display and a window manager)
//
// Options:
//   --seconds N        length of each measuring window (20)
//   --rounds N         repeat every mode N times, interleaved (1)
//   --modes a,b,c      which of moving, constant, reference, variant, in this order
//   --no-transitions   diagnosis: the face without transitions and animations
//   --no-shadows       diagnosis: the face without shadows, glows and filters
//   --css TEXT         diagnosis: any further style for the face
//   --variant-css TEXT diagnosis: the mode "variant" is "moving" with this style
//                      added; measured in the same run, window by window beside
//                      "moving", it shows what a style costs without the drift
//                      between runs (default modes then: moving,variant)
//   --rectangles N     diagnosis: the N rectangles repainted most often in each window
//   --reference FILE   diagnosis: another page for the reference mode; like the
//                      trivial one it defines window.HV and an element #ref-figure
//   --xserver-pid PID  also report the X server's CPU (not part of the tree)
#include "BenchPages.h"
#include "MessageThread.h"
#include "MovingProgramme.h"
#include "PluginProcessor.h"
#include "ProcessTreeCpu.h"
#include "ScreenDamage.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>

extern "C" int juce_gtkWebkitMain (int argc, const char* const* argv);

namespace
{
using namespace std::chrono_literals;
using namespace vorlund::bench;
using vorlund::test::evaluate;
using vorlund::test::onMessageThread;
using vorlund::test::waitFor;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr auto settleTime = 3s;

struct Options
{
    double seconds = 20.0;
    int rounds = 1;
    juce::StringArray modes{ "moving", "constant", "reference" };
    bool noTransitions = false;
    bool noShadows = false;
    juce::String css;
    juce::String variantCss;
    int rectangles = 0;
    juce::File referencePage;
    pid_t xserver = 0;
};

bool parse (int argc, char** argv, Options& o)
{
    bool modesGiven = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const auto next = [&] { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };
        if (arg == "--seconds")
            o.seconds = next().getDoubleValue();
        else if (arg == "--rounds")
            o.rounds = next().getIntValue();
        else if (arg == "--modes")
        {
            o.modes = juce::StringArray::fromTokens (next(), ",", {});
            modesGiven = true;
        }
        else if (arg == "--no-transitions")
            o.noTransitions = true;
        else if (arg == "--no-shadows")
            o.noShadows = true;
        else if (arg == "--css")
            o.css = next();
        else if (arg == "--variant-css")
        {
            o.variantCss = next();
            if (!modesGiven)
                o.modes = { "moving", "variant" };
        }
        else if (arg == "--rectangles")
            o.rectangles = next().getIntValue();
        else if (arg == "--reference")
            o.referencePage = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--xserver-pid")
            o.xserver = static_cast<pid_t> (next().getIntValue());
        else
            return false;
    }
    for (const auto& m : o.modes)
        if (m != "moving" && m != "constant" && m != "reference" && (m != "variant" || o.variantCss.isEmpty()))
            return false;
    if (o.referencePage != juce::File() && !o.referencePage.existsAsFile())
        return false;
    return o.seconds > 0.0 && o.rounds > 0 && !o.modes.isEmpty();
}

// Feeds the processor in real time, as a host's audio thread does: one block
// every 512 / 48000 s. While paused the snapshot keeps its last readings.
class AudioThread
{
public:
    explicit AudioThread (VorlundProcessor& p) : processor (p)
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    std::atomic<bool> feeding{ true };

private:
    void run()
    {
        MovingProgramme programme (sampleRate);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (blockSize / sampleRate));
        auto deadline = std::chrono::steady_clock::now();
        while (running)
        {
            if (feeding)
            {
                programme.fill (block);
                processor.processBlock (block, midi);
            }
            deadline += period;
            std::this_thread::sleep_until (deadline);
        }
    }

    VorlundProcessor& processor;
    std::atomic<bool> running{ true };
    std::thread thread;
};

// CPU seconds per role of the tree, and of the X server, over one window;
// and the screen's repaints over the same window.
struct Sample
{
    std::map<std::string, double> percentByRole;
    double treePercent = 0.0;
    double xserverPercent = -1.0;
    double pushesPerSecond = 0.0;
    double repaintedPixelsPerSecond = 0.0;
    double rectanglesPerPush = 0.0;
    std::map<ScreenDamage::Rectangle, int> timesRepainted;
};

// How many meter scripts the page has received, from the counter that
// countPushes installs; negative when the page does not answer.
using PushCounter = std::function<double()>;

Sample measure (double seconds, pid_t xserver, ScreenDamage& damage, const PushCounter& pushes)
{
    const auto self = getpid();
    const auto pushesBefore = pushes();
    damage.reset();
    const auto before = readProcesses();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
    const auto after = readProcesses();
    const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    const auto repainted = damage.reset();
    const auto pushed = pushes() - pushesBefore;

    Sample s;
    s.pushesPerSecond = pushed / wall;
    s.repaintedPixelsPerSecond = static_cast<double> (repainted.pixels) / wall;
    s.rectanglesPerPush = pushed > 0 ? static_cast<double> (repainted.rectangles) / pushed : 0.0;
    s.timesRepainted = repainted.timesRepainted;
    for (const auto& p : treeOf (self, after))
    {
        const auto earlier = before.find (p.pid);
        const auto used = p.seconds - (earlier != before.end() ? earlier->second.seconds : 0.0);
        const auto percent = 100.0 * used / wall;
        s.percentByRole[roleOf (p, self)] += percent;
        s.treePercent += percent;
    }
    if (xserver > 0 && before.count (xserver) != 0 && after.count (xserver) != 0)
        s.xserverPercent = 100.0 * (after.at (xserver).seconds - before.at (xserver).seconds) / wall;
    return s;
}

std::string loadAverage()
{
    std::ifstream file ("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

class Bench
{
public:
    explicit Bench (const Options& o) : options (o), damage (o.rectangles > 0)
    {
        processor.prepareToPlay (sampleRate, blockSize);
    }

    int run()
    {
        std::printf ("load average before: %s\n", loadAverage().c_str());
        if (!damage.isWorking())
        {
            std::fprintf (stderr, "editor-bench: no DAMAGE extension on the display\n");
            return 1;
        }
        std::map<juce::String, std::vector<Sample>> results;
        bool measured = false;
        {
            AudioThread audio (processor);
            measured = open() && measureEveryMode (audio, results);
            close();
        }
        std::printf ("load average after: %s\n", loadAverage().c_str());
        summarise (results);
        const auto clean = endLeftovers();
        return measured && clean ? 0 : 1;
    }

private:
    bool open()
    {
        onMessageThread (
            [this]
            {
                const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
                juce::Desktop::getInstance().setMousePosition (screen.getBottomRight() - juce::Point<int> (2, 2));
                window = std::make_unique<juce::DocumentWindow> ("Vorlund", juce::Colours::black, 0);
                window->setUsingNativeTitleBar (true);
                window->setContentOwned (processor.createEditorIfNeeded(), true);
                window->setTopLeftPosition (20, 20);
                window->setVisible (true);
                for (auto* child : window->getContentComponent()->getChildren())
                    if (auto* found = dynamic_cast<juce::WebBrowserComponent*> (child))
                        web = found;
                return 0;
            });
        if (web == nullptr || !waitUntil (faceMounted))
        {
            std::fprintf (stderr, "editor-bench: the face did not come up in the web view\n");
            return false;
        }
        switchFeatures();
        countPushes();
        showing = "face";
        return true;
    }

    bool measureEveryMode (AudioThread& audio, std::map<juce::String, std::vector<Sample>>& results)
    {
        for (int round = 1; round <= options.rounds; ++round)
            for (const auto& mode : options.modes)
            {
                if (!show (mode, audio))
                    return false;
                std::this_thread::sleep_for (settleTime);
                const auto s = measure (options.seconds, options.xserver, damage, [this] { return pushes(); });
                results[mode].push_back (s);
                print (mode, round, s);
            }
        return true;
    }

    bool show (const juce::String& mode, AudioThread& audio)
    {
        audio.feeding = mode != "constant";
        const auto page = mode == "reference" ? "reference" : "face";
        if (page == showing)
        {
            if (juce::String (page) == "face")
                switchFeatures (mode == "variant");
            return true;
        }

        onMessageThread (
            [this, page]
            {
                web->goToURL (juce::String (page) == "reference"
                                  ? referencePageUrl (options.referencePage)
                                  : juce::WebBrowserComponent::getResourceProviderRoot());
                return 0;
            });
        if (!waitUntil (juce::String (page) == "reference" ? referenceLoaded : faceMounted))
        {
            std::fprintf (stderr, "editor-bench: the %s page did not load\n", page);
            return false;
        }
        if (juce::String (page) == "face")
            switchFeatures (mode == "variant");
        countPushes();
        showing = page;
        return true;
    }

    bool waitUntil (const char* condition)
    {
        return waitFor (
            [this, condition]
            {
                const auto r = evaluate (*web, condition);
                return r.has_value() && static_cast<bool> (*r);
            },
            60s);
    }

    // Counts the meter scripts the page receives: each calls HV.setCorr once.
    void countPushes()
    {
        evaluate (*web, "(function(){var h=window.HV;if(typeof h.benchPushes==='number')return true;"
                        "var f=h.setCorr;h.benchPushes=0;"
                        "h.setCorr=function(){h.benchPushes++;return f.apply(this,arguments);};return true;})()");
    }

    double pushes()
    {
        const auto r = evaluate (*web, "window.HV.benchPushes");
        const auto isNumber = r.has_value() && (r->isInt() || r->isInt64() || r->isDouble());
        return isNumber ? static_cast<double> (*r) : -1.0;
    }

    // Sets the diagnosis style, the variant's included or not; an unchanged style is left
    // alone, so that the face is not restyled between windows of the same mode.
    void switchFeatures (bool variant = false)
    {
        auto css = featureSwitchStyle (options.noTransitions, options.noShadows, options.css);
        if (variant)
            css += options.variantCss;
        evaluate (*web, "(function(){var s=document.getElementById('bench-switches');"
                        "if(!s){s=document.createElement('style');s.id='bench-switches';document.head.appendChild(s);}"
                        "var css="
                            + juce::JSON::toString (css)
                            + ";if(s.textContent!==css)s.textContent=css;return true;})()");
    }

    void close()
    {
        onMessageThread (
            [this]
            {
                web = nullptr;
                window.reset();
                return 0;
            });
    }

    // Closing the editor ends the web view's processes; any still there after
    // a while are ended here, by their ids.
    bool endLeftovers()
    {
        const auto self = getpid();
        const auto gone = [self] { return treeOf (self, readProcesses()).size() <= 1; };
        if (waitFor (gone, 10s))
            return true;
        for (const auto& p : treeOf (self, readProcesses()))
            if (p.pid != self)
            {
                std::fprintf (stderr, "editor-bench: ending leftover %s (%d)\n", p.name.c_str(), p.pid);
                kill (p.pid, SIGTERM);
            }
        if (waitFor (gone, 3s))
            return false;
        for (const auto& p : treeOf (self, readProcesses()))
            if (p.pid != self)
                kill (p.pid, SIGKILL);
        return false;
    }

    void print (const juce::String& mode, int round, const Sample& s) const
    {
        std::printf ("%-9s round %d: %6.1f %% of one core (", mode.toRawUTF8(), round, s.treePercent);
        bool first = true;
        for (const auto& [role, percent] : s.percentByRole)
        {
            std::printf ("%s%s %.1f", first ? "" : ", ", role.c_str(), percent);
            first = false;
        }
        if (s.xserverPercent >= 0.0)
            std::printf ("; X server %.1f", s.xserverPercent);
        std::printf (")\n          repainted %7.3f Mpx/s, %.1f rectangles per push, %.1f pushes/s\n",
                     s.repaintedPixelsPerSecond / 1e6, s.rectanglesPerPush, s.pushesPerSecond);
        printRectangles (s);
        std::fflush (stdout);
    }

    void printRectangles (const Sample& s) const
    {
        std::vector<std::pair<int, ScreenDamage::Rectangle>> often;
        for (const auto& [rectangle, times] : s.timesRepainted)
            often.emplace_back (times, rectangle);
        std::sort (often.begin(), often.end(), std::greater<>());
        often.resize (std::min (often.size(), static_cast<size_t> (options.rectangles)));
        for (const auto& [times, r] : often)
        {
            const auto [x, y, w, h] = r;
            std::printf ("            %5d x  %4dx%-4d at %4d,%-4d\n", times, w, h, x, y);
        }
    }

    void summarise (const std::map<juce::String, std::vector<Sample>>& results) const
    {
        std::map<juce::String, double> medians;
        for (const auto& [mode, samples] : results)
        {
            std::vector<double> tree, pixels, rectangles;
            for (const auto& s : samples)
            {
                tree.push_back (s.treePercent);
                pixels.push_back (s.repaintedPixelsPerSecond);
                rectangles.push_back (s.rectanglesPerPush);
            }
            medians[mode] = median (tree);
            std::printf ("median %-9s %6.1f %% of one core, repainted %7.3f Mpx/s, %.1f rectangles per push"
                         " (%d x %.0f s)\n",
                         mode.toRawUTF8(), medians[mode], median (pixels) / 1e6, median (rectangles),
                         static_cast<int> (samples.size()), options.seconds);
        }
        if (results.count ("moving") != 0 && results.count ("variant") != 0)
        {
            // Each round's variant against the moving window measured next to it.
            std::vector<double> differences;
            const auto& moving = results.at ("moving");
            const auto& variant = results.at ("variant");
            for (size_t i = 0; i < std::min (moving.size(), variant.size()); ++i)
                differences.push_back (variant[i].treePercent - moving[i].treePercent);
            std::printf ("variant - moving:     %+.1f points (median of %d rounds, each from %+.1f to %+.1f)\n",
                         median (differences), static_cast<int> (differences.size()),
                         *std::min_element (differences.begin(), differences.end()),
                         *std::max_element (differences.begin(), differences.end()));
        }
        if (medians.count ("reference") == 0 || medians.at ("reference") <= 0.0)
            return;
        const auto reference = medians.at ("reference");
        if (medians.count ("moving") != 0)
            std::printf ("moving / reference:   %.2f (aim: at most 2)\n", medians.at ("moving") / reference);
        if (medians.count ("constant") != 0)
            std::printf ("constant / reference: %.2f (aim: at most 1.2)\n", medians.at ("constant") / reference);
        if (medians.count ("variant") != 0)
            std::printf ("variant / reference:  %.2f\n", medians.at ("variant") / reference);
    }

    static constexpr const char* faceMounted =
        "!!(window.HV&&typeof window.HV.setMeter==='function'&&document.querySelector('.vd-track'))";
    static constexpr const char* referenceLoaded = "!!document.getElementById('ref-figure')";

    Options options;
    ScreenDamage damage;
    VorlundProcessor processor;
    std::unique_ptr<juce::DocumentWindow> window;
    juce::WebBrowserComponent* web = nullptr;
    juce::String showing;
};

juce::JUCEApplicationBase* noApplication() { return nullptr; }

} // namespace

int main (int argc, char** argv)
{
    if (argc >= 2 && std::strcmp (argv[1], "--juce-gtkwebkitfork-child") == 0)
        return juce_gtkWebkitMain (argc, argv);

    Options options;
    if (!parse (argc, argv, options))
    {
        std::fprintf (
            stderr, "usage: vorlund_editor_bench [--seconds N] [--rounds N] [--modes moving,constant,reference,variant]"
                    " [--no-transitions] [--no-shadows] [--css TEXT] [--rectangles N] [--reference FILE]"
                    " [--xserver-pid PID]\n");
        return 2;
    }

    // An application, so that the web view starts its helper child by running
    // this executable again with the flag above.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juce;

    int result = 1;
    std::thread bench (
        [&]
        {
            result = Bench (options).run();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
    juce::MessageManager::getInstance()->runDispatchLoop();
    bench.join();
    return result;
}
