#include "measuring/LoudnessRange.h"

#include <engine/Levels.h>
#include <engine/LoudnessGating.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorlund::analyzer
{

double loudnessRange (std::span<const double> shortTermLufs)
{
    // The readings gated as powers, as integrated loudness gates its blocks;
    // a reading of -infinity (silence) has no power and passes no gate.
    std::vector<double> powers (shortTermLufs.size());
    std::transform (shortTermLufs.begin(), shortTermLufs.end(), powers.begin(),
                    [] (double reading) { return std::isfinite (reading) ? lufsToPower (reading) : 0.0; });
    constexpr auto edge = gating::Edge::atOrAbove;
    const auto gate = gating::bothGatesPower<edge> (
        static_cast<std::int64_t> (powers.size()),
        [&powers] (std::int64_t i) { return powers[static_cast<size_t> (i)]; }, gating::rangeRelativeGateLu);
    if (!gate)
        return 0.0;

    std::vector<double> passed;
    passed.reserve (shortTermLufs.size());
    for (size_t i = 0; i < powers.size(); ++i)
        if (gating::passes<edge> (powers[i], *gate))
            passed.push_back (shortTermLufs[i]);
    if (passed.empty())
        return 0.0;

    std::sort (passed.begin(), passed.end());
    const auto percentile = [&passed] (double fraction)
    {
        const auto last = static_cast<double> (passed.size() - 1);
        return passed[static_cast<size_t> (std::lround (last * fraction))];
    };
    return percentile (0.95) - percentile (0.10);
}

} // namespace vorlund::analyzer
