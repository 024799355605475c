#include "running/ReportSink.h"

#include "reporting/LoudnessPlot.h"
#include "reporting/TimeSeries.h"
#include "running/Messages.h"
#include "running/ProgrammeNames.h"
#include "tagging/BextCheck.h"

namespace vorlund::analyzer
{

ReportSink::ReportSink (const MeterOptions& meterOptions, MeterStreams meterStreams, std::ostream* csvRows,
                        std::vector<juce::File> graphFiles)
    : options (meterOptions), streams (meterStreams), csv (csvRows), plotFiles (std::move (graphFiles))
{
}

void ReportSink::report (ReportEntry entry)
{
    if (entry.result.has_value() && options.checkBext && !isDemo (entry))
        checkBextLoudness (entry);

    if (entry.result.has_value())
        printAndWrite (entry);
    else
    {
        runTally.anyUnreadable = true;
        complain (streams.err, entry.name, entry.error);
    }
    reported.push_back (std::move (entry));
}

void ReportSink::checkBextLoudness (ReportEntry& entry)
{
    juce::String whyNot = noFileBehindStandardInput;
    if (const auto claims = isStandardInput (entry) ? std::nullopt : readBextClaims (fileNamed (entry.name), whyNot))
    {
        entry.bextCheck = checkBext (*claims, *entry.result, options.spec);
        runTally.anyBextCheckFailed = runTally.anyBextCheckFailed || !entry.bextCheck->passed;
    }
    else
    {
        runTally.anyUnreadable = true;
        complain (streams.err, entry.name, "--check-bext: " + whyNot);
    }
}

void ReportSink::printAndWrite (ReportEntry& entry)
{
    const auto& r = *entry.result;
    runTally.anyMissed =
        runTally.anyMissed || !passes (r.integratedLufs, r.maxTruePeakDbtp, options.target, options.spec);
    if (options.textReports())
        streams.out << (reportsPrinted++ > 0 ? "\n" : "") << formatTextReport (entry, options.target, options.spec)
                    << std::flush;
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
        drawPlot (entry);
    // The rows and graph are done; the summary and the album need only the figures.
    entry.result->series = {};
}

void ReportSink::drawPlot (const ReportEntry& entry)
{
    const auto& plotFile = plotFiles[reported.size()];
    const auto whyNot =
        writeLoudnessPlot (plotFile, { entry.name, entry.format, entry.stream }, *entry.result, options.target);
    if (whyNot.isNotEmpty())
    {
        runTally.anyUnreadable = true;
        complain (streams.err, plotFile.getFullPathName(), whyNot);
    }
}

} // namespace vorlund::analyzer
