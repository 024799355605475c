#include "MeterApp.h"

#include "CommandLine.h"
#include "OrderedWorkers.h"
#include "measuring/FileAnalysis.h"
#include "reading/DemoProgramme.h"
#include "reading/FolderWalk.h"
#include "reading/OpenAudioSource.h"
#include "reporting/LoudnessPlot.h"
#include "reporting/LoudnessWritingReport.h"
#include "reporting/PlotFiles.h"
#include "reporting/ProgressBar.h"
#include "reporting/Report.h"
#include "reporting/SummaryTable.h"
#include "reporting/TimeSeries.h"
#include "tagging/BextCheck.h"
#include "tagging/LoudnessWriting.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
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

constexpr const char* demoName = "demo programme (generated in memory)";

// A graph needs the readings of every 100 ms block.
bool keepsSeries (const MeterOptions& options) { return options.plotPath.isNotEmpty() || options.recordsSeries(); }

ReportEntry analyseDemo (const MeterOptions& options)
{
    const auto programme = makeDemoProgramme (demoSampleRate);
    return {
        demoName, "generated", analyseBuffer (programme, demoSampleRate, options.hostBlockSize, keepsSeries (options)),
        {},       {},          {}
    };
}

juce::File fileNamed (const juce::String& name) { return juce::File::getCurrentWorkingDirectory().getChildFile (name); }

bool isDemo (const ReportEntry& entry) { return entry.name == demoName; }

// Standard input leaves no file behind to read a bext chunk from or to write into.
bool isStandardInput (const ReportEntry& entry) { return entry.name == standardInputName; }
const juce::String noFileBehindStandardInput{ "standard input leaves no file to read or write the loudness in" };

// A file's progress, set by the worker analysing it and read by the thread
// that draws the bars.
struct FileProgress
{
    std::atomic<bool> shown{ false };
    std::atomic<double> fraction{ -1.0 }; // below 0 while the file's length is unknown
    std::atomic<double> seconds{ 0.0 };
};

ReportEntry analyseNamedFile (const FileArgument& argument, const MeterOptions& options, bool drawsProgress,
                              StretchReader::Mode reading, std::istream* standardInput, FileProgress& progress)
{
    const auto& name = argument.name;
    ReportEntry entry{ name, {}, std::nullopt, argument.error, {}, {} };
    if (argument.error.isNotEmpty())
        return entry;

    juce::String whyNot;
    auto source = openAudioSource (name, options.audioStream, standardInput, whyNot);
    if (source == nullptr)
    {
        entry.error = whyNot;
        return entry;
    }
    entry.format = source->formatName();
    entry.stream = source->stream();

    // A programme of unknown length gets its bar once it has run long enough.
    const auto expected = source->expectedFrames();
    const auto longEnough = [] (double seconds) { return seconds >= progressMinimumSeconds; };
    if (drawsProgress && expected.has_value())
        progress.shown.store (longEnough (static_cast<double> (*expected) / source->sampleRate()));

    auto outcome = analyseFile (
        *source, options.hostBlockSize,
        [&progress, drawsProgress, longEnough, lengthKnown = expected.has_value()] (const ReadProgress& read)
        {
            progress.fraction.store (read.fraction.value_or (-1.0));
            progress.seconds.store (read.seconds);
            if (drawsProgress && !lengthKnown && longEnough (read.seconds))
                progress.shown.store (true);
        },
        reading, keepsSeries (options));

    entry.result = std::move (outcome.result);
    entry.error = outcome.error;
    entry.notes = source->notes();
    return entry;
}

// Writes each analysed file's loudness into it, once the album's figures are
// known; false when a file could not take it. With --album nothing is
// written unless every file of the album was measured, since the album's
// figures would otherwise be those of another album.
template <typename Complain>
bool writeLoudnessIntoFiles (std::vector<ReportEntry>& entries, const std::optional<AlbumFigures>& album,
                             const MeterOptions& options, const Complain& complain)
{
    const bool wholeAlbum = std::all_of (entries.begin(), entries.end(),
                                         [] (const ReportEntry& entry) { return entry.result.has_value(); });
    if (album.has_value() && !wholeAlbum)
    {
        complain ("--album", "nothing written into the files, since not every file of the album could be read");
        return false;
    }

    const LoudnessWriteRequest request{ options.writeBext, options.tagReplayGain, options.dryRun };
    std::optional<LoudnessFigures> albumFigures;
    if (album.has_value())
        albumFigures = LoudnessFigures{ album->integratedLufs, album->maxTruePeakDbtp };

    bool allWritten = true;
    for (auto& entry : entries)
    {
        if (isDemo (entry) || !entry.result.has_value())
            continue;
        entry.written = isStandardInput (entry)
                            ? LoudnessWrite{ {}, {}, {}, noFileBehindStandardInput, options.dryRun }
                            : writeLoudness (fileNamed (entry.name), *entry.result, albumFigures, request);
        if (entry.written->error.isNotEmpty())
        {
            allWritten = false;
            complain (entry.name, entry.written->error);
        }
    }
    return allWritten;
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
    if (options.listSpecs)
    {
        streams.out << formatSpecList();
        return exitAllAnalysed;
    }
    if (options.version)
    {
        streams.out << programName << " " << VORLUND_VERSION << "\n";
        return exitAllAnalysed;
    }

    // The CSV file is opened before any work, so that a path that cannot be
    // written fails at once.
    std::unique_ptr<std::ofstream> csvFile;
    std::ostream* csv = nullptr;
    if (options.csvPath == "-")
        csv = &streams.out;
    else if (options.csvPath.isNotEmpty())
    {
        csvFile = std::make_unique<std::ofstream> (options.csvPath.toStdString(), std::ios::binary | std::ios::trunc);
        if (!*csvFile)
        {
            streams.err << programName << ": cannot write " << options.csvPath << ": " << std::strerror (errno) << "\n";
            return exitBadUsageOrInput;
        }
        csv = csvFile.get();
    }
    if (csv != nullptr)
        *csv << csvHeader();

    // Folders stand for the audio files in them.
    const auto files = expandFolders (options.files);

    // Where each programme's graph goes, in the order of the reports.
    std::vector<juce::File> plotFiles;
    if (options.plotPath.isNotEmpty())
    {
        std::vector<juce::String> names;
        if (options.demo)
            names.push_back ("demo");
        for (const auto& file : files)
            names.push_back (file.name);
        plotFiles = plotFilesFor (options.plotPath, names);
    }

    std::vector<ReportEntry> entries;
    bool anyUnreadable = false;
    bool anyMissed = false;
    bool anyBextCheckFailed = false;
    int reportsPrinted = 0;

    const auto complain = [&] (const juce::String& name, const juce::String& why) {
        streams.err << programName << ": " << name << ": " << why << "\n" << std::flush;
    };

    const auto report = [&] (ReportEntry entry)
    {
        if (entry.result.has_value() && options.checkBext && !isDemo (entry))
        {
            juce::String whyNot = noFileBehindStandardInput;
            if (const auto claims =
                    isStandardInput (entry) ? std::nullopt : readBextClaims (fileNamed (entry.name), whyNot))
            {
                entry.bextCheck = checkBext (*claims, *entry.result, options.spec);
                anyBextCheckFailed = anyBextCheckFailed || !entry.bextCheck->passed;
            }
            else
            {
                anyUnreadable = true;
                complain (entry.name, "--check-bext: " + whyNot);
            }
        }

        if (entry.result.has_value())
        {
            const auto& r = *entry.result;
            anyMissed = anyMissed || !passes (r.integratedLufs, r.maxTruePeakDbtp, options.target, options.spec);
            if (options.textReports())
                streams.out << (reportsPrinted++ > 0 ? "\n" : "")
                            << formatTextReport (entry, options.target, options.spec) << std::flush;
            if (csv != nullptr)
            {
                writeCsvRows (*csv, entry.name, entry.result->series);
                csv->flush();
            }
            if (options.ndjson)
            {
                writeNdjsonRows (streams.out, entry.name, entry.result->series);
                streams.out.flush();
            }
            if (!plotFiles.empty())
            {
                const auto& plotFile = plotFiles[entries.size()];
                const auto whyNot = writeLoudnessPlot (plotFile, { entry.name, entry.format, entry.stream },
                                                       *entry.result, options.target);
                if (whyNot.isNotEmpty())
                {
                    anyUnreadable = true;
                    complain (plotFile.getFullPathName(), whyNot);
                }
            }
            // The rows and graph are done; the summary and the album need only the figures.
            entry.result->series = {};
        }
        else
        {
            anyUnreadable = true;
            complain (entry.name, entry.error);
        }
        entries.push_back (std::move (entry));
    };

    // The demo first, then the files in the order given, each a task of its own.
    const auto drawsProgress = options.progress && streams.errIsTerminal;
    const auto numTasks = files.size() + (options.demo ? 1u : 0u);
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
    for (const auto& file : files)
    {
        auto& fileProgress = progress[tasks.size()];
        tasks.emplace_back ([&options, &fileProgress, file, drawsProgress, reading, in = streams.in]
                            { return analyseNamedFile (file, options, drawsProgress, reading, in, fileProgress); });
        labels.push_back (file.name);
    }

    // The bars of the files not reported yet, those still being analysed and
    // those done but waiting for an earlier one.
    const auto barsFrom = [&] (std::size_t firstUnreported)
    {
        std::vector<ProgressBar::Line> lines;
        for (auto i = firstUnreported; i < numTasks; ++i)
        {
            if (!progress[i].shown.load())
                continue;
            const auto fraction = progress[i].fraction.load();
            lines.push_back (
                { labels[i], fraction >= 0.0 ? std::optional (fraction) : std::nullopt, progress[i].seconds.load() });
        }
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

    std::optional<AlbumFigures> album;
    if (options.album)
    {
        std::vector<const AnalysisResult*> analysed;
        for (const auto& entry : entries)
            if (entry.result.has_value())
                analysed.push_back (&*entry.result);
        album = measureAlbum (analysed);
        // The album is judged as one release: its tracks may differ on purpose.
        anyMissed = !passes (album->integratedLufs, album->maxTruePeakDbtp, options.target, options.spec);
    }

    if (options.writesLoudness())
        anyUnreadable = !writeLoudnessIntoFiles (entries, album, options, complain) || anyUnreadable;

    if (options.textReports())
    {
        if (album.has_value())
            streams.out << "\n" << formatAlbumReport (*album, options.target, options.spec);
        if (entries.size() > 1 || album.has_value())
            streams.out << "\n" << formatSummary (entries, album, options.target, options.spec);
        if (const auto written = formatWrittenSection (entries, options.dryRun); written.isNotEmpty())
            streams.out << "\n" << written;
        streams.out << std::flush;
    }

    if (options.json)
        streams.out << formatJsonReport (entries, options.target, album, options.spec) << std::flush;

    if (csvFile != nullptr && !csvFile->good())
    {
        streams.err << programName << ": could not write all of " << options.csvPath << "\n";
        return exitBadUsageOrInput;
    }

    if (anyUnreadable)
        return exitBadUsageOrInput;
    if ((options.requireTarget || options.spec != nullptr) && anyMissed)
        return exitTargetMissed;
    if (anyBextCheckFailed)
        return exitTargetMissed;
    return exitAllAnalysed;
}

} // namespace vorlund::analyzer
