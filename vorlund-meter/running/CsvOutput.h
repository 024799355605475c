#pragma once

#include "CommandLine.h"
#include "MeterApp.h"
#include "files/OutputFile.h"

#include <memory>
#include <ostream>

namespace vorlund::analyzer
{

// Where --csv's rows go: standard output, a file, or nowhere. The file is
// written beside its name and renamed when complete, so that a run stopped
// early (a signal) leaves no table that looks whole.
struct CsvOutput
{
    std::unique_ptr<OutputFile> file;
    std::ostream* rows = nullptr; // null without --csv
};

// Opens the CSV file before any work, so that a path that cannot be written
// fails at once, and writes the header; false (after saying why on standard
// error) when the file cannot be written.
bool openCsvOutput (const MeterOptions& options, MeterStreams streams, CsvOutput& csv);

// Puts the complete file in place, with the rows of every file that could be
// read; false (after saying why) when not every row reached it.
bool closeCsvOutput (const MeterOptions& options, MeterStreams streams, CsvOutput& csv);

} // namespace vorlund::analyzer
