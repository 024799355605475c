#pragma once

#include "CommandLine.h"
#include "measuring/AlbumLoudness.h"
#include "reporting/Report.h"
#include "running/ReportSink.h"
#include "running/RunTally.h"

#include <optional>
#include <ostream>
#include <vector>

namespace vorlund::analyzer
{

// --album: the figures of all analysed files as one programme, and its
// verdict in place of the files' own.
std::optional<AlbumFigures> measureAlbumOf (const std::vector<ReportEntry>& entries, const MeterOptions& options,
                                            RunTally& tally);

// What follows the files' reports: the album's report, the summary table and
// what was written into the files, or the JSON document; with --quiet only
// the catalogue's summary.
void printClosingReports (std::ostream& out, ReportSink& sink, const std::optional<AlbumFigures>& album,
                          const MeterOptions& options);

} // namespace vorlund::analyzer
