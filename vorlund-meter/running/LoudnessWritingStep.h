#pragma once

#include "CommandLine.h"
#include "measuring/AlbumLoudness.h"
#include "reporting/Report.h"

#include <optional>
#include <ostream>
#include <vector>

namespace vorlund::analyzer
{

// Writes each analysed file's loudness into it (--write-bext, --tag), once
// the album's figures are known, complaining on `err` about each file that
// could not take it; false when one could not. With --album nothing is
// written unless every file of the album was measured, since the album's
// figures would otherwise be those of another album.
bool writeLoudnessIntoFiles (std::vector<ReportEntry>& entries, const std::optional<AlbumFigures>& album,
                             const MeterOptions& options, std::ostream& err);

} // namespace vorlund::analyzer
