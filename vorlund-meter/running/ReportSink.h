#pragma once

#include "CommandLine.h"
#include "MeterApp.h"
#include "reporting/CatalogueSummary.h"
#include "reporting/Report.h"
#include "running/ResultLine.h"
#include "running/RunTally.h"

#include <juce_core/juce_core.h>

#include <ostream>
#include <vector>

namespace vorlund::analyzer
{

// Takes each programme's entry in the order of the reports: judges it,
// prints its report, writes its rows and its graph, counts it in the
// catalogue's summary, and keeps its figures for the closing sections when
// they need them (the summary table, --json, --album, writing the loudness
// into the files), so that a large run with --quiet or without text reports
// keeps none.
class ReportSink
{
public:
    // `csv` is where the CSV rows go (null for none).
    ReportSink (const MeterOptions& options, MeterStreams streams, std::ostream* csv);

    // With --plot: one graph file for each programme, in the order of the reports.
    void drawGraphsInto (std::vector<juce::File> graphFiles) { plotFiles = std::move (graphFiles); }

    void report (ReportEntry entry);

    // A file that the results file already holds, not measured again: counted as it was.
    void countHeld (const ResultRecord& record);

    std::vector<ReportEntry>& entries() { return reported; }
    RunTally& tally() { return runTally; }
    const CatalogueSummary& summary() const { return catalogue; }

private:
    void count (const CatalogueFile& file);
    void printAndWrite (ReportEntry& entry);
    void drawPlot (const ReportEntry& entry);

    const MeterOptions& options;
    MeterStreams streams;
    std::ostream* csv;
    std::vector<juce::File> plotFiles;

    std::vector<ReportEntry> reported;
    RunTally runTally;
    CatalogueSummary catalogue;
    int reportsPrinted = 0;
    std::size_t programmesReported = 0;
};

} // namespace vorlund::analyzer
