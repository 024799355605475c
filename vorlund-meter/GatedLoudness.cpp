#include "GatedLoudness.h"

#include <engine/Levels.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlund::analyzer
{

double gatedLoudness (std::span<const double> gatingBlockPowers)
{
    const double absoluteGate = lufsToPower (-70.0);
    constexpr double relativeGateRatio = 10.0; // 10 LU

    const auto meanAbove = [gatingBlockPowers] (double gate, double& mean)
    {
        double sum = 0.0;
        long count = 0;
        for (const double power : gatingBlockPowers)
        {
            if (power > gate)
            {
                sum += power;
                ++count;
            }
        }
        mean = count > 0 ? sum / static_cast<double> (count) : 0.0;
        return count > 0;
    };

    double mean = 0.0;
    if (!meanAbove (absoluteGate, mean))
        return -std::numeric_limits<double>::infinity();
    if (!meanAbove (std::max (absoluteGate, mean / relativeGateRatio), mean))
        return -std::numeric_limits<double>::infinity();
    return -0.691 + 10.0 * std::log10 (mean);
}

} // namespace vorlund::analyzer
