#include "MeterApp.h"

#include "CommandLine.h"
#include "reading/FolderWalk.h"
#include "reporting/PlotFiles.h"
#include "running/ClosingReports.h"
#include "running/CsvOutput.h"
#include "running/ExitStatus.h"
#include "running/InformationRequests.h"
#include "running/LoudnessWritingStep.h"
#include "running/Messages.h"
#include "running/OrderedAnalysis.h"
#include "running/ReportSink.h"

namespace vorlund::analyzer
{

namespace
{
// Where each programme's graph goes, in the order of the reports; none without --plot.
std::vector<juce::File> plotFilesOf (const MeterOptions& options, const std::vector<FileArgument>& files)
{
    if (options.plotPath.isEmpty())
        return {};
    std::vector<juce::String> names;
    if (options.demo)
        names.push_back ("demo");
    for (const auto& file : files)
        names.push_back (file.name);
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

    CsvOutput csv;
    if (!openCsvOutput (options, streams, csv))
        return exitBadUsageOrInput;

    // Folders stand for the audio files in them.
    const auto files = expandFolders (options.files);

    ReportSink sink (options, streams, csv.rows, plotFilesOf (options, files));
    analyseInOrder (files, options, streams, workers, [&sink] (ReportEntry entry) { sink.report (std::move (entry)); });

    auto& tally = sink.tally();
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
