#include "MeterApp.h"

#include "AudioFileSource.h"
#include "CommandLine.h"
#include "DemoProgramme.h"
#include "FileAnalysis.h"
#include "OrderedWorkers.h"
#include "ProgressBar.h"
#include "Report.h"

#include <atomic>
#include <optional>
#include <thread>

#ifndef VORLUND_VERSION
#define VORLUND_VERSION "dev"
#endif

namespace vorlund::analyzer
{

namespace
{
constexpr const char* programName = "vorlund-meter";

// Files shorter than this are done before a bar would be worth reading.
constexpr double progressMinimumSeconds = 30.0;

// How often the bars are brought up to date while a report is awaited.
constexpr std::chrono::milliseconds progressInterval{ 100 };

ReportEntry analyseDemo (const MeterOptions& options)
{
    const auto programme = makeDemoProgramme (demoSampleRate);
    return { "demo programme (generated in memory)",
             "generated",
             analyseBuffer (programme, demoSampleRate, options.hostBlockSize),
             {} };
}

// A file's progress, set by the worker analysing it and read by the thread
// that draws the bars; below 0 while the file shows no bar.
using FileProgress = std::atomic<double>;

ReportEntry analyseNamedFile (const juce::String& name, const MeterOptions& options, bool drawsProgress,
                              StretchReader::Mode reading, FileProgress& progress)
{
    ReportEntry entry{ name, {}, std::nullopt, {} };
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name);

    juce::String whyNot;
    auto source = AudioFileSource::open (file, whyNot);
    if (source == nullptr)
    {
        entry.error = whyNot;
        return entry;
    }
    entry.format = source->formatName();

    const double seconds = static_cast<double> (source->numFrames()) / source->sampleRate();
    const bool showsBar = drawsProgress && seconds >= progressMinimumSeconds;
    if (showsBar)
        progress.store (0.0);

    auto outcome = analyseFile (
        *source, options.hostBlockSize,
        [&progress, showsBar] (double fraction)
        {
            if (showsBar)
                progress.store (fraction);
        },
        reading);

    entry.result = std::move (outcome.result);
    entry.error = outcome.error;
    return entry;
}

} // namespace

int runMeter (const std::vector<std::string>& arguments, MeterStreams streams, int workers)
{
    const auto parsed = parseCommandLine (arguments);
    if (parsed.error.isNotEmpty())
    {
        streams.err << programName << ": " << parsed.error << "\n"
                    << "Try '" << programName << " --help' for more information.\n";
        return exitBadUsageOrInput;
    }

    const auto& options = parsed.options;
    if (options.help)
    {
        streams.out << usageText();
        return exitAllAnalysed;
    }
    if (options.version)
    {
        streams.out << programName << " " << VORLUND_VERSION << "\n";
        return exitAllAnalysed;
    }

    std::vector<ReportEntry> entries;
    bool anyUnreadable = false;
    bool anyMissed = false;
    int reportsPrinted = 0;

    const auto report = [&] (ReportEntry entry)
    {
        if (entry.result.has_value())
        {
            anyMissed = anyMissed || !judgeTarget (*entry.result, options.target).met;
            if (!options.json)
                streams.out << (reportsPrinted++ > 0 ? "\n" : "") << formatTextReport (entry, options.target)
                            << std::flush;
        }
        else
        {
            anyUnreadable = true;
            streams.err << programName << ": " << entry.name << ": " << entry.error << "\n" << std::flush;
        }
        entries.push_back (std::move (entry));
    };

    // The demo first, then the files in the order given, each a task of its own.
    const auto drawsProgress = options.progress && streams.errIsTerminal;
    const auto numTasks = options.files.size() + (options.demo ? 1u : 0u);
    std::vector<FileProgress> progress (numTasks);
    std::vector<juce::String> labels;
    std::vector<OrderedWorkers<ReportEntry>::Task> tasks;

    const auto cores = static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
    workers = std::min (workers > 0 ? workers : cores, static_cast<int> (numTasks));
    // A core that no file would use reads the next stretch of a file while
    // the current one is measured.
    const auto reading = workers < cores ? StretchReader::Mode::readAhead : StretchReader::Mode::onDemand;

    if (options.demo)
    {
        tasks.emplace_back ([&options] { return analyseDemo (options); });
        labels.push_back ({});
    }
    for (const auto& name : options.files)
    {
        auto& fileProgress = progress[tasks.size()];
        tasks.emplace_back ([&options, &fileProgress, name, drawsProgress, reading]
                            { return analyseNamedFile (name, options, drawsProgress, reading, fileProgress); });
        labels.push_back (name);
    }

    for (auto& fraction : progress)
        fraction.store (-1.0);

    // The bars of the files not reported yet, those still being analysed and
    // those done but waiting for an earlier one.
    const auto barsFrom = [&] (std::size_t firstUnreported)
    {
        std::vector<ProgressBar::Line> lines;
        for (auto i = firstUnreported; i < numTasks; ++i)
            if (const auto fraction = progress[i].load(); fraction >= 0.0)
                lines.push_back ({ labels[i], fraction });
        return lines;
    };

    std::optional<ProgressBar> bars;
    if (drawsProgress)
        bars.emplace (streams.err);

    OrderedWorkers<ReportEntry> analyses (std::move (tasks), workers);

    for (std::size_t i = 0; i < numTasks; ++i)
    {
        std::optional<ReportEntry> entry;

        if (bars.has_value())
        {
            while (!(entry = analyses.take (i, progressInterval)))
                bars->update (barsFrom (i));

            // The file's bar at its end, then a clean terminal for its report.
            bars->update (barsFrom (i), true);
            bars->erase();
        }
        else
        {
            entry = analyses.take (i);
        }

        report (std::move (*entry));
    }

    if (options.json)
        streams.out << formatJsonReport (entries, options.target) << std::flush;

    if (anyUnreadable)
        return exitBadUsageOrInput;
    if (options.requireTarget && anyMissed)
        return exitTargetMissed;
    return exitAllAnalysed;
}

} // namespace vorlund::analyzer
