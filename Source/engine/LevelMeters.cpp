#include "LevelMeters.h"

namespace vorlund
{

LevelCoefficients LevelCoefficients::forSampleRate (double sampleRate) noexcept
{
    LevelCoefficients c;
    c.rmsCoeff = 1.0 - std::exp (-1.0 / (0.3 * sampleRate));
    c.corrCoeff = c.rmsCoeff;
    c.peakRelease = std::exp (-1.0 / (1.7 * sampleRate));
    return c;
}

LevelState LevelState::load (const MeterSnapshot& meters) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    LevelState s;

    for (std::size_t lane = 0; lane < 2; ++lane)
    {
        s.meanSquare[lane] = meters.meanSquare[lane].load (relaxed);
        s.peak[lane] = meters.peak[lane].load (relaxed);
    }

    s.corrLR = meters.corrLR.load (relaxed);
    s.corrLL = meters.corrLL.load (relaxed);
    s.corrRR = meters.corrRR.load (relaxed);
    return s;
}

void LevelState::store (MeterSnapshot& meters) const noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    for (std::size_t lane = 0; lane < 2; ++lane)
    {
        meters.meanSquare[lane].store (meanSquare[lane], relaxed);
        meters.peak[lane].store (peak[lane], relaxed);
    }

    meters.corrLR.store (corrLR, relaxed);
    meters.corrLL.store (corrLL, relaxed);
    meters.corrRR.store (corrRR, relaxed);
}

} // namespace vorlund
