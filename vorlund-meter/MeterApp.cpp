#include "MeterApp.h"

#include "CommandLine.h"
#include "reporting/PlotFiles.h"
#include "running/ClosingReports.h"
#include "running/CsvOutput.h"
#include "running/ExitStatus.h"
#include "running/FileFeed.h"
#include "running/InformationRequests.h"
#include "running/LoudnessWritingStep.h"
#include "running/Messages.h"
#include "running/OrderedAnalysis.h"
#include "running/ReportSink.h"
#include "running/ResultLine.h"
#include "running/ResultsFile.h"
#include "running/ResultsSummary.h"

#include <deque>

namespace vorlund::analyzer
{

namespace
{
// Where each programme's graph goes, in the order of the reports; none
// without --plot. The graphs' names depend on all the files, so that with
// --plot the list is read before the work: `files` then replays it.
std::vector<juce::File> plotFilesOf (const MeterOptions& options, FileSource& files)
{
    if (options.plotPath.isEmpty())
        return {};
    auto listed = std::make_shared<std::deque<ListedFile>>();
    std::vector<juce::String> names;
    if (options.demo)
        names.push_back ("demo");
    while (auto file = files())
    {
        names.push_back (file->name);
        listed->push_back (std::move (*file));
    }
    files = [listed]() -> std::optional<ListedFile>
    {
        if (listed->empty())
            return std::nullopt;
        auto file = std::move (listed->front());
        listed->pop_front();
        return file;
    };
    return plotFilesFor (options.plotPath, names);
}
// The next file of the feed that is still to be measured: one that the
// results file already holds, as it is now, is skipped.
std::optional<ListedFile> nextFileToMeasure (FileFeed& feed, const MeterOptions& options, const ResultsFile& results,
                                             ReportSink& sink)
{
    for (;;)
    {
        auto file = feed.next();
        if (!file.has_value() || options.resultsPath.isEmpty())
            return file;
        const auto* held = results.held (*file);
        if (held == nullptr)
            return file;
        sink.countHeld (*held);
    }
}

// Opens --results, saying on standard error what it cut off or passed over;
// false (after saying why) when it cannot be written.
bool openResults (const MeterOptions& options, MeterStreams streams, ResultsFile& results)
{
    if (options.resultsPath.isEmpty())
        return true;
    juce::String whyNot;
    juce::StringArray notices;
    const auto opened = results.open (options.resultsPath, whyNot, notices);
    for (const auto& notice : notices)
        complain (streams.err, notice);
    if (!opened)
        complain (streams.err, whyNot);
    return opened;
}

// A file's line in the results file, from the worker that measured it, as soon as it is done.
void appendResult (const MeterOptions& options, ResultsFile& results, const AnalysedFile& analysed)
{
    if (options.resultsPath.isNotEmpty() && !analysed.listed.path.empty()) // the demo has no file to resume
        results.append (formatResultLine (analysed.entry, analysed.stamp, analysed.listed.listedBefore, options.target,
                                          options.spec));
}

// False (after saying so) when the list was not read to its end or a line of the results was not written.
bool listAndResultsWhole (const MeterOptions& options, MeterStreams streams, const FileFeed& feed,
                          const ResultsFile& results)
{
    bool whole = true;
    if (!results.allWritten())
    {
        complain (streams.err, options.resultsPath, "could not write every file's line");
        whole = false;
    }
    if (!feed.readToItsEnd())
    {
        complain (streams.err, options.filesFrom, "could not be read to its end");
        whole = false;
    }
    return whole;
}
} // namespace

int runMeter (const std::vector<std::string>& arguments, MeterStreams streams, int workers)
{
    const auto parsed = parseCommandLine (arguments);
    if (parsed.error.isNotEmpty())
        return explainUsageError (parsed.error, streams.err);

    const auto& options = parsed.options;
    if (const auto answered = answerInformationRequest (options, streams.out))
        return *answered;
    if (options.summariseResults)
        return summariseResults (options, streams);

    // Where the graphs go is checked before any work, as the CSV is begun.
    if (const auto whyNot = options.plotPath.isEmpty() ? juce::String() : preparePlotDestination (options.plotPath);
        whyNot.isNotEmpty())
    {
        complain (streams.err, "--plot", "cannot write " + options.plotPath + ": " + whyNot);
        return exitBadUsageOrInput;
    }

    // Folders stand for the audio files in them.
    FileFeed feed (options, streams.in);
    if (juce::String whyNot; !feed.open (whyNot))
    {
        complain (streams.err, whyNot);
        return exitBadUsageOrInput;
    }

    ResultsFile results;
    if (!openResults (options, streams, results))
        return exitBadUsageOrInput;

    CsvOutput csv;
    if (!openCsvOutput (options, streams, csv))
        return exitBadUsageOrInput;

    ReportSink sink (options, streams, csv.rows);
    FileSource files = [&] { return nextFileToMeasure (feed, options, results, sink); };
    sink.drawGraphsInto (plotFilesOf (options, files));
    analyseInOrder (
        files, options, streams, workers, [&sink] (AnalysedFile analysed) { sink.report (std::move (analysed.entry)); },
        [&options, &results] (const AnalysedFile& analysed) { appendResult (options, results, analysed); });

    auto& tally = sink.tally();
    tally.anyUnreadable = !listAndResultsWhole (options, streams, feed, results) || tally.anyUnreadable;
    const auto album = measureAlbumOf (sink.entries(), options, tally);
    if (options.writesLoudness())
        tally.anyUnreadable =
            !writeLoudnessIntoFiles (sink.entries(), album, options, streams.err) || tally.anyUnreadable;

    printClosingReports (streams.out, sink, album, options);

    if (!closeCsvOutput (options, streams, csv))
        return exitBadUsageOrInput;
    return exitStatusFor (tally, options);
}

} // namespace vorlund::analyzer
