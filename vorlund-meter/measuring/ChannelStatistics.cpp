#include "measuring/ChannelStatistics.h"

#include <engine/Levels.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlund::analyzer
{

namespace
{
constexpr double minusInfinity = -std::numeric_limits<double>::infinity();
}

void ChannelStatistics::prepare (int channelCount) noexcept
{
    numChannels = std::clamp (channelCount, 1, 2);
    numFrames = 0;
    peak = {};
    sumOfSquares = {};
    sumOfProducts = 0.0;
}

void ChannelStatistics::process (const float* const* channels, int numSamples) noexcept
{
    // Samples the engine would not measure (NaN, infinity) count as silence here too.
    const auto sample = [] (float x) { return isFiniteSample (x) ? x : 0.0f; };

    // Each sum is a chain of additions in sample order; for a pair the three
    // chains run in one pass, side by side rather than one after another.
    if (numChannels == 1)
    {
        float channelPeak = peak[0];
        double squares = 0.0;
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = sample (channels[0][i]);
            channelPeak = std::max (channelPeak, std::abs (x));
            squares += static_cast<double> (x) * x;
        }
        peak[0] = channelPeak;
        sumOfSquares[0] += squares;
    }
    else
    {
        float leftPeak = peak[0], rightPeak = peak[1];
        double leftSquares = 0.0, rightSquares = 0.0, products = 0.0;
        for (int i = 0; i < numSamples; ++i)
        {
            const float l = sample (channels[0][i]);
            const float r = sample (channels[1][i]);
            leftPeak = std::max (leftPeak, std::abs (l));
            rightPeak = std::max (rightPeak, std::abs (r));
            leftSquares += static_cast<double> (l) * l;
            rightSquares += static_cast<double> (r) * r;
            products += static_cast<double> (l) * r;
        }
        peak = { leftPeak, rightPeak };
        sumOfSquares[0] += leftSquares;
        sumOfSquares[1] += rightSquares;
        sumOfProducts += products;
    }
    numFrames += numSamples;
}

double ChannelStatistics::samplePeakDb (int channel) const noexcept
{
    const float value = peak[static_cast<size_t> (std::clamp (channel, 0, numChannels - 1))];
    return value > 0.0f ? 20.0 * std::log10 (static_cast<double> (value)) : minusInfinity;
}

double ChannelStatistics::rmsDb (int channel) const noexcept
{
    const double sum = sumOfSquares[static_cast<size_t> (std::clamp (channel, 0, numChannels - 1))];
    if (numFrames == 0 || sum <= 0.0)
        return minusInfinity;
    return 10.0 * std::log10 (sum / static_cast<double> (numFrames));
}

double ChannelStatistics::correlation() const noexcept
{
    if (numChannels == 1)
        return sumOfSquares[0] > 0.0 ? 1.0 : 0.0;

    const double denominator = std::sqrt (sumOfSquares[0] * sumOfSquares[1]);
    if (denominator <= 0.0)
        return 0.0;
    return std::clamp (sumOfProducts / denominator, -1.0, 1.0);
}

} // namespace vorlund::analyzer
