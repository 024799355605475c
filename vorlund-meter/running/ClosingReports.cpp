#include "running/ClosingReports.h"

#include "reporting/LoudnessWritingReport.h"
#include "reporting/SummaryTable.h"

namespace vorlund::analyzer
{

std::optional<AlbumFigures> measureAlbumOf (const std::vector<ReportEntry>& entries, const MeterOptions& options,
                                            RunTally& tally)
{
    if (!options.album)
        return std::nullopt;
    std::vector<const AnalysisResult*> analysed;
    for (const auto& entry : entries)
        if (entry.result.has_value())
            analysed.push_back (&*entry.result);
    auto album = measureAlbum (analysed);
    // The album is judged as one release: its tracks may differ on purpose.
    tally.anyMissed = !passes (album.integratedLufs, album.maxTruePeakDbtp, options.target, options.spec);
    return album;
}

void printClosingReports (std::ostream& out, ReportSink& sink, const std::optional<AlbumFigures>& album,
                          const MeterOptions& options)
{
    const auto& entries = sink.entries();
    if (options.quiet)
        out << sink.summary().format() << std::flush;
    else if (options.textReports())
    {
        if (album.has_value())
            out << "\n" << formatAlbumReport (*album, options.target, options.spec);
        if (entries.size() > 1 || album.has_value())
            out << "\n" << formatSummary (entries, album, options.target, options.spec);
        if (const auto written = formatWrittenSection (entries, options.dryRun); written.isNotEmpty())
            out << "\n" << written;
        out << std::flush;
    }

    if (options.json)
        out << formatJsonReport (entries, options.target, album, options.spec) << std::flush;
}

} // namespace vorlund::analyzer
