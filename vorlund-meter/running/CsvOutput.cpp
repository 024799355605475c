#include "running/CsvOutput.h"

#include "reporting/TimeSeries.h"
#include "running/Messages.h"
#include "running/ProgrammeNames.h"

namespace vorlund::analyzer
{

namespace
{
bool cannotWriteCsv (const MeterOptions& options, MeterStreams streams, const juce::String& why)
{
    complain (streams.err, "--csv", "cannot write " + options.csvPath + ": " + why);
    return false;
}
} // namespace

bool openCsvOutput (const MeterOptions& options, MeterStreams streams, CsvOutput& csv)
{
    if (options.csvPath == "-")
        csv.rows = &streams.out;
    else if (options.csvPath.isNotEmpty())
    {
        juce::String whyNot;
        csv.file = OutputFile::create (fileNamed (options.csvPath), whyNot);
        if (csv.file == nullptr)
            return cannotWriteCsv (options, streams, whyNot);
        csv.rows = &csv.file->stream();
    }
    if (csv.rows != nullptr)
        *csv.rows << csvHeader();
    return true;
}

bool closeCsvOutput (const MeterOptions& options, MeterStreams streams, CsvOutput& csv)
{
    juce::String whyNot;
    if (csv.file != nullptr && !csv.file->commit (whyNot))
        return cannotWriteCsv (options, streams, whyNot);
    return true;
}

} // namespace vorlund::analyzer
