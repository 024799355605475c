#include "LoudnessRange.h"

#include <engine/Levels.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorlund::analyzer
{

double loudnessRange (std::span<const double> shortTermLufs)
{
    constexpr double absoluteGateLufs = -70.0;
    constexpr double relativeGateLu = -20.0;

    std::vector<double> passed;
    passed.reserve (shortTermLufs.size());
    double powerSum = 0.0;
    for (const double reading : shortTermLufs)
    {
        if (std::isfinite (reading) && reading >= absoluteGateLufs)
        {
            passed.push_back (reading);
            powerSum += vorlund::lufsToPower (reading);
        }
    }
    if (passed.empty())
        return 0.0;

    const double meanPower = powerSum / static_cast<double> (passed.size());
    const double relativeGate = -0.691 + 10.0 * std::log10 (meanPower) + relativeGateLu;
    std::erase_if (passed, [relativeGate] (double reading) { return reading < relativeGate; });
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
