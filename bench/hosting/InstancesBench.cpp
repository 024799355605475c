// What each instance costs in a host that plays many: CPU and memory per
// instance with the editors closed, and per open editor, measured side by side
// in one run against the same host without the plug-in.
//
//   bench/hosting/run-instances-bench.sh [--instances 32] [--editors 4]
//       [--seconds 10] [--format VST3|LV2]
//
// One audio thread plays every instance in turn, block after block, paced in
// real time like a sound card's period. CPU is the whole process tree's (the
// host and the editors' web-view processes) as % of one core; memory is the
// tree's proportional set size (PSS), so that libraries shared between
// processes count once.
#include "BundlePaths.h"
#include "FaceOnScreen.h"
#include "HostedPlugins.h"
#include "MessageLoopMain.h"
#include "MessageThread.h"
#include "PlayingProcessors.h"
#include "ProcessTreeCpu.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vorlund::test::onMessageThread;

struct Options
{
    int instances = 32;
    int editors = 4;
    double seconds = 10.0;
    juce::String format = "VST3";
};

using Instances = std::vector<std::unique_ptr<juce::AudioPluginInstance>>;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

double treeCpuSeconds()
{
    double seconds = 0.0;
    for (const auto& process : vorlund::bench::treeOf (getpid(), vorlund::bench::readProcesses()))
        seconds += process.seconds;
    return seconds;
}

// % of one core the tree uses over the next window.
double treeCpuPercent (double windowSeconds)
{
    const auto cpuBefore = treeCpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for (std::chrono::duration<double> (windowSeconds));
    const auto wall = std::chrono::duration<double> (Clock::now() - start).count();
    return 100.0 * (treeCpuSeconds() - cpuBefore) / wall;
}

double pssMegabytes (pid_t pid)
{
    std::ifstream rollup ("/proc/" + std::to_string (pid) + "/smaps_rollup");
    std::string key;
    while (rollup >> key)
    {
        if (key == "Pss:")
        {
            double kilobytes = 0.0;
            rollup >> kilobytes;
            return kilobytes / 1024.0;
        }
        rollup.ignore (1 << 16, '\n');
    }
    return 0.0;
}

double treePssMegabytes()
{
    double megabytes = 0.0;
    for (const auto& process : vorlund::bench::treeOf (getpid(), vorlund::bench::readProcesses()))
        megabytes += pssMegabytes (process.pid);
    return megabytes;
}

std::unique_ptr<juce::AudioPluginInstance> load (const Options& options)
{
    juce::String error;
    auto instance = onMessageThread (
        [&]
        {
            return vorlund::hosting::loadPlugin (vorlund::hosting::bundlePath (options.format), options.format,
                                                 sampleRate, blockSize, error);
        });
    if (instance == nullptr)
    {
        std::cerr << "could not load the plug-in: " << error << std::endl;
        std::exit (1);
    }
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

int run (const Options& options)
{
    std::printf ("%d %s instances at %.0f Hz, %d-sample blocks, %d editors, %.0f s windows\n\n", options.instances,
                 options.format.toRawUTF8(), sampleRate, blockSize, options.editors, options.seconds);

    const auto hostCpu = treeCpuPercent (options.seconds);
    const auto hostMemory = treePssMegabytes();

    Instances instances;
    instances.push_back (load (options));
    const auto firstMemory = treePssMegabytes();
    while (static_cast<int> (instances.size()) < options.instances)
        instances.push_back (load (options));

    double closedCpu = 0.0, closedMemory = 0.0, openCpu = 0.0, openMemory = 0.0;
    int late = 0;
    {
        vorlund::test::PlayingProcessors audio (instances, sampleRate, blockSize);
        std::this_thread::sleep_for (1s);
        closedCpu = treeCpuPercent (options.seconds);
        closedMemory = treePssMegabytes();

        std::vector<std::unique_ptr<juce::DocumentWindow>> windows;
        for (int i = 0; i < options.editors; ++i)
        {
            auto& instance = *instances[static_cast<size_t> (i) * instances.size()
                                        / static_cast<size_t> (std::max (options.editors, 1))];
            windows.push_back (
                onMessageThread ([&instance, i] { return vorlund::hosting::showEditor (instance, i * 60, i * 100); }));
            const auto window = onMessageThread ([&] { return vorlund::hosting::nativeWindowOf (*windows.back()); });
            if (!vorlund::test::waitFor (
                    [window] { return vorlund::test::faceShows (vorlund::test::faceColoursInWindow (window)); }, 120s))
                std::cerr << "editor " << i << " shows no meter face" << std::endl;
        }
        std::this_thread::sleep_for (2s);
        openCpu = treeCpuPercent (options.seconds);
        openMemory = treePssMegabytes();
        late = audio.latePeriods();

        onMessageThread (
            [&windows]
            {
                windows.clear();
                return 0;
            });
    }
    for (auto& instance : instances)
        instance->releaseResources();
    onMessageThread (
        [&instances]
        {
            instances.clear();
            return 0;
        });

    const auto count = static_cast<double> (options.instances);
    const auto perInstanceCpu = (closedCpu - hostCpu) / count;
    const auto perInstanceMemory = (closedMemory - hostMemory) / count;
    std::printf ("%-44s %10s %10s\n", "", "CPU %core", "PSS MB");
    std::printf ("%-44s %10.2f %10.1f\n", "host alone", hostCpu, hostMemory);
    std::printf ("%-44s %10s %10.1f\n", "one instance (with the module's code)", "", firstMemory);
    std::printf ("%-44s %10.2f %10.1f\n", "all instances playing, editors closed", closedCpu, closedMemory);
    std::printf ("%-44s %10.2f %10.1f\n", "the same with the editors open", openCpu, openMemory);
    std::printf ("\nper instance, editors closed: %.3f %% of a core, %.2f MB (each beyond the first: %.2f MB)\n",
                 perInstanceCpu, perInstanceMemory, (closedMemory - firstMemory) / std::max (count - 1.0, 1.0));
    if (options.editors > 0)
        std::printf ("per open editor: %.1f %% of a core, %.1f MB\n", (openCpu - closedCpu) / options.editors,
                     (openMemory - closedMemory) / options.editors);
    std::printf ("aim per instance with the editor closed: under 0.5 %% of a core (%s) and 4 MB (%s)\n",
                 perInstanceCpu < 0.5 ? "met" : "missed", perInstanceMemory < 4.0 ? "met" : "missed");
    std::printf ("audio periods that started late: %d\n", late);
    return 0;
}

Options parse (int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--instances" && hasValue)
            options.instances = std::max (1, juce::String (argv[++i]).getIntValue());
        else if (arg == "--editors" && hasValue)
            options.editors = std::max (0, juce::String (argv[++i]).getIntValue());
        else if (arg == "--seconds" && hasValue)
            options.seconds = std::max (1.0, juce::String (argv[++i]).getDoubleValue());
        else if (arg == "--format" && hasValue)
            options.format = argv[++i];
        else
        {
            std::fprintf (stderr, "usage: vorlund_instances_bench [--instances N] [--editors N] [--seconds S]"
                                  " [--format VST3|LV2]\n");
            std::exit (2);
        }
    }
    options.editors = std::min (options.editors, options.instances);
    return options;
}

} // namespace

int main (int argc, char** argv)
{
    const auto options = parse (argc, argv);
    vorlund::test::runAsAnApplication();
    juce::ScopedJuceInitialiser_GUI juce;
    return vorlund::test::runBesideTheMessageLoop ([&options] { return run (options); });
}
