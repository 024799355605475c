#include "running/CsvOutput.h"

#include "reporting/TimeSeries.h"
#include "running/Messages.h"

#include <cerrno>
#include <cstring>

namespace vorlund::analyzer
{

bool openCsvOutput (const MeterOptions& options, MeterStreams streams, CsvOutput& csv)
{
    if (options.csvPath == "-")
        csv.rows = &streams.out;
    else if (options.csvPath.isNotEmpty())
    {
        csv.file = std::make_unique<std::ofstream> (options.csvPath.toStdString(), std::ios::binary | std::ios::trunc);
        if (!*csv.file)
        {
            streams.err << programName << ": cannot write " << options.csvPath << ": " << std::strerror (errno) << "\n";
            return false;
        }
        csv.rows = csv.file.get();
    }
    if (csv.rows != nullptr)
        *csv.rows << csvHeader();
    return true;
}

bool closeCsvOutput (const MeterOptions& options, MeterStreams streams, const CsvOutput& csv)
{
    if (csv.file != nullptr && !csv.file->good())
    {
        streams.err << programName << ": could not write all of " << options.csvPath << "\n";
        return false;
    }
    return true;
}

} // namespace vorlund::analyzer
