#pragma once

#include "CommandLine.h"
#include "MeterApp.h"
#include "reporting/Report.h"
#include "running/RunTally.h"

#include <juce_core/juce_core.h>

#include <ostream>
#include <vector>

namespace vorlund::analyzer
{

// Takes each programme's entry in the order of the reports: checks its bext
// loudness (--check-bext), judges it, prints its report, writes its rows and
// its graph, and keeps its figures for the closing sections.
class ReportSink
{
public:
    // `csv` is where the CSV rows go (null for none); `plotFiles` has one
    // graph file per programme, or none.
    ReportSink (const MeterOptions& options, MeterStreams streams, std::ostream* csv,
                std::vector<juce::File> plotFiles);

    void report (ReportEntry entry);

    std::vector<ReportEntry>& entries() { return reported; }
    RunTally& tally() { return runTally; }

private:
    void checkBextLoudness (ReportEntry& entry);
    void printAndWrite (ReportEntry& entry);
    void drawPlot (const ReportEntry& entry);

    const MeterOptions& options;
    MeterStreams streams;
    std::ostream* csv;
    std::vector<juce::File> plotFiles;

    std::vector<ReportEntry> reported;
    RunTally runTally;
    int reportsPrinted = 0;
};

} // namespace vorlund::analyzer
