/*
 * Takes finished entries one by one, sends their reports, rows and graphs out, and gathers what
 * the end of the run needs. A fresh entry comes in through report, one read from a results file
 * through countHeld; both go through count, which feeds the catalogue and the tally. Entries must
 * arrive in report order, since graph files are matched to them by position.
 */
#include "running/ReportSink.h"

#include "reporting/LoudnessPlot.h"
#include "reporting/TimeSeries.h"
#include "running/Messages.h"
#include "running/ProgrammeNames.h"

namespace vorlund::analyzer
{

// Only a reference to the options is kept, so they must outlive the sink.
ReportSink::ReportSink (const MeterOptions& meterOptions, MeterStreams meterStreams, std::ostream* csvRows)
    : options (meterOptions), streams (meterStreams), csv (csvRows), catalogue (meterOptions.target, meterOptions.spec)
{
}

namespace
{
bool closingSectionsNeedEntries (const MeterOptions& options)
{
    return options.json || options.album || options.writesLoudness() || (options.textReports() && !options.quiet);
}
} // namespace

void ReportSink::countHeld (const ResultRecord& record)
{
    count (catalogueFileOf (record));
    if (!record.analysed)
        runTally.anyUnreadable = true;
}

void ReportSink::count (const CatalogueFile& file)
{
    // The catalogue judges each file; a programme missed when it counted a failure.
    catalogue.add (file);
    runTally.anyMissed = catalogue.anyFailed();
}

void ReportSink::report (ReportEntry entry)
{
    if (entry.bextCheckError.isNotEmpty())
    {
        runTally.anyUnreadable = true;
        complain (streams.err, entry.name, "--check-bext: " + entry.bextCheckError);
    }
    if (entry.bextCheck.has_value())
        runTally.anyBextCheckFailed = runTally.anyBextCheckFailed || !entry.bextCheck->passed;

    if (entry.result.has_value())
        printAndWrite (entry);
    else
    {
        runTally.anyUnreadable = true;
        complain (streams.err, entry.name, entry.error);
    }
    // Counted here because the entry may be moved from below.
    count (catalogueFileOf (entry));
    // Unreadable programmes advance this too: if the second of three fails, the third still draws
    // into plotFiles[2].
    ++programmesReported;
    if (closingSectionsNeedEntries (options))
        reported.push_back (std::move (entry));
}

void ReportSink::printAndWrite (ReportEntry& entry)
{
    // The blank line goes before each report but the first, so none trails the last.
    if (options.textReports() && !options.quiet)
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
    // The rows and graph are done; the summary needs only the figures, and
    // only the album the readings it is built from.
    entry.result->series = {};
    // Entries may be kept until the run ends, so block readings that only the album would use are
    // dropped here.
    if (!options.album)
    {
        entry.result->gatingBlockPowers = {};
        entry.result->shortTermReadings = {};
    }
}

void ReportSink::drawPlot (const ReportEntry& entry)
{
    const auto& plotFile = plotFiles[programmesReported];
    const auto whyNot =
        writeLoudnessPlot (plotFile, { entry.name, entry.format, entry.stream }, *entry.result, options.target);
    if (whyNot.isNotEmpty())
    {
        runTally.anyUnreadable = true;
        complain (streams.err, plotFile.getFullPathName(), whyNot);
    }
}

} // namespace vorlund::analyzer
