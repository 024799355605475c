#pragma once

#include "measuring/AnalysisResult.h"

#include <vector>

namespace vorlund::analyzer
{

// The figures of several programmes taken as one, as an album is judged:
// integrated loudness gated over the gating blocks of all of them at once,
// the loudness range over all their short-term readings, and the highest of
// their maxima. Blocks across the joins are not measured: the programmes are
// separate files, played with whatever gaps the release has.
struct AlbumFigures
{
    int files = 0;
    double durationSeconds = 0.0;
    double integratedLufs = 0.0; // -infinity when nothing passes the gates
    double loudnessRangeLu = 0.0;
    double maxMomentaryLufs = 0.0;
    double maxShortTermLufs = 0.0;
    double maxTruePeakDbtp = 0.0;
};

AlbumFigures measureAlbum (const std::vector<const AnalysisResult*>& programmes);

} // namespace vorlund::analyzer
