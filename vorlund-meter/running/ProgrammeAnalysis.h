#pragma once

#include "CommandLine.h"
#include "reading/FolderWalk.h"
#include "reading/StretchReader.h"
#include "reporting/Report.h"
#include "running/AnalysedFile.h"

#include <atomic>
#include <istream>

namespace vorlund::analyzer
{

// A file's progress, set by the worker analysing it and read by the thread
// that draws the bars.
struct FileProgress
{
    std::atomic<bool> shown{ false };
    std::atomic<double> fraction{ -1.0 }; // below 0 while the file's length is unknown
    std::atomic<double> seconds{ 0.0 };
};

// A graph needs the readings of every 100 ms block.
bool keepsSeries (const MeterOptions& options);

ReportEntry analyseDemo (const MeterOptions& options);

// One file as named on the command line (or "-", standard input), or the
// reason it could not be analysed.
ReportEntry analyseNamedFile (const FileArgument& argument, const MeterOptions& options, bool drawsProgress,
                              StretchReader::Mode reading, std::istream* standardInput, FileProgress& progress);

// All the work on one listed file that can be done beside the others: its
// stamp, its analysis, and with --check-bext the check of its bext loudness.
AnalysedFile analyseListedFile (const ListedFile& listed, const MeterOptions& options, bool drawsProgress,
                                StretchReader::Mode reading, std::istream* standardInput, FileProgress& progress);

} // namespace vorlund::analyzer
