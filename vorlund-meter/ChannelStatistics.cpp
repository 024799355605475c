#include "ChannelStatistics.h"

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

    for (int c = 0; c < numChannels; ++c)
    {
        const float* samples = channels[c];
        float channelPeak = peak[static_cast<size_t> (c)];
        double squares = 0.0;
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = sample (samples[i]);
            channelPeak = std::max (channelPeak, std::abs (x));
            squares += static_cast<double> (x) * x;
        }
        peak[static_cast<size_t> (c)] = channelPeak;
        sumOfSquares[static_cast<size_t> (c)] += squares;
    }

    if (numChannels == 2)
    {
        double products = 0.0;
        for (int i = 0; i < numSamples; ++i)
            products += static_cast<double> (sample (channels[0][i])) * sample (channels[1][i]);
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
