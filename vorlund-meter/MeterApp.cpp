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
} // namespace

int runMeter (const std::vector<std::string>& arguments, MeterStreams streams, int workers)
{
    const auto parsed = parseCommandLine (arguments);
    if (parsed.error.isNotEmpty())
        return explainUsageError (parsed.error, streams.err);

    const auto& options = parsed.options;
    if (const auto answered = answerInformationRequest (options, streams.out))
        return *answered;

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
        streams.err << programName << ": " << whyNot << "\n";
        return exitBadUsageOrInput;
    }

    CsvOutput csv;
    if (!openCsvOutput (options, streams, csv))
        return exitBadUsageOrInput;

    FileSource files = [&feed] { return feed.next(); };
    ReportSink sink (options, streams, csv.rows, plotFilesOf (options, files));
    analyseInOrder (files, options, streams, workers,
                    [&sink] (AnalysedFile analysed) { sink.report (std::move (analysed.entry)); });

    auto& tally = sink.tally();
    if (!feed.readToItsEnd())
    {
        complain (streams.err, options.filesFrom, "could not be read to its end");
        tally.anyUnreadable = true;
    }
    const auto album = measureAlbumOf (sink.entries(), options, tally);
    if (options.writesLoudness())
        tally.anyUnreadable =
            !writeLoudnessIntoFiles (sink.entries(), album, options, streams.err) || tally.anyUnreadable;

    printClosingReports (streams.out, sink.entries(), album, options);

    if (!closeCsvOutput (options, streams, csv))
        return exitBadUsageOrInput;
    return exitStatusFor (tally, options);
}

} // namespace vorlund::analyzer
