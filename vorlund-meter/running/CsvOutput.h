#pragma once

#include "CommandLine.h"
#include "MeterApp.h"

#include <fstream>
#include <memory>
#include <ostream>

namespace vorlund::analyzer
{

// Where --csv's rows go: standard output, a file, or nowhere.
struct CsvOutput
{
    std::unique_ptr<std::ofstream> file;
    std::ostream* rows = nullptr; // null without --csv
};

// Opens the CSV file before any work, so that a path that cannot be written
// fails at once, and writes the header; false (after saying why on standard
// error) when the file cannot be written.
bool openCsvOutput (const MeterOptions& options, MeterStreams streams, CsvOutput& csv);

// False (after saying so) when not every row reached the file.
bool closeCsvOutput (const MeterOptions& options, MeterStreams streams, const CsvOutput& csv);

} // namespace vorlund::analyzer
