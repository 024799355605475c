#include "measuring/AlbumLoudness.h"

#include "measuring/LoudnessRange.h"

#include <engine/Levels.h>
#include <engine/LoudnessGating.h>

#include <algorithm>
#include <limits>

namespace vorlund::analyzer
{

AlbumFigures measureAlbum (const std::vector<const AnalysisResult*>& programmes)
{
    constexpr auto silence = -std::numeric_limits<double>::infinity();
    AlbumFigures album{ static_cast<int> (programmes.size()), 0.0, silence, 0.0, silence, silence, silence };

    std::vector<double> gatingBlockPowers;
    std::vector<double> shortTermReadings;
    for (const auto* programme : programmes)
    {
        gatingBlockPowers.insert (gatingBlockPowers.end(), programme->gatingBlockPowers.begin(),
                                  programme->gatingBlockPowers.end());
        shortTermReadings.insert (shortTermReadings.end(), programme->shortTermReadings.begin(),
                                  programme->shortTermReadings.end());
        album.durationSeconds += programme->durationSeconds();
        album.maxMomentaryLufs = std::max (album.maxMomentaryLufs, programme->maxMomentaryLufs);
        album.maxShortTermLufs = std::max (album.maxShortTermLufs, programme->maxShortTermLufs);
        album.maxTruePeakDbtp = std::max (album.maxTruePeakDbtp, programme->maxTruePeakDbtp);
    }

    const auto gatedPower = gating::gatedMeanPower (static_cast<std::int64_t> (gatingBlockPowers.size()),
                                                    [&gatingBlockPowers] (std::int64_t i)
                                                    { return gatingBlockPowers[static_cast<size_t> (i)]; });
    if (gatedPower)
        album.integratedLufs = powerToLufs (*gatedPower);
    album.loudnessRangeLu = loudnessRange (shortTermReadings);
    return album;
}

} // namespace vorlund::analyzer
