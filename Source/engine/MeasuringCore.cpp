#include "MeasuringCore.h"

#include "Levels.h"

#include <algorithm>

namespace vorlund
{

void MeasuringCore::prepare (double sampleRate, std::span<const double> channelWeights, int maximumBlockSize,
                             MeterSnapshot& meters)
{
    numChannels = std::clamp (static_cast<int> (channelWeights.size()), 1, maxChannels);
    weights.fill (0.0);
    std::copy_n (channelWeights.begin(), std::min<std::size_t> (channelWeights.size(), maxChannels), weights.begin());
    kWeighting.design (sampleRate);
    loudness.prepare (sampleRate, meters);
    truePeak.prepare (numChannels, maximumBlockSize);
    reset (meters);
}

void MeasuringCore::reset (MeterSnapshot& meters) noexcept
{
    memory = {};
    loudness.reset (meters);
    truePeak.reset (meters);
    blockPeaks.fill (0.0f);
    channelHolds.fill (0.0f);
}

void MeasuringCore::measure (const float* const* channels, int numFrames, MeterSnapshot& meters) noexcept
{
    if (numFrames <= 0)
        return;
    measureLoudness (channels, numFrames, meters);
    measureTruePeak (channels, numFrames, meters);
}

void MeasuringCore::measureLoudness (const float* const* channels, int numFrames, MeterSnapshot& meters) noexcept
{
    auto* const observer = loudness.getObserver();

    for (int done = 0; done < numFrames;)
    {
        // Up to the end of the block given, of the open 100 ms block or of a run.
        const auto length = std::min ({ numFrames - done, loudness.samplesLeftInBlock(), runLength });
        std::fill_n (runPowers.begin(), length, 0.0);

        for (int channel = 0; channel < numChannels; ++channel)
            addWeightedSquares (channel, channels[channel] + done, length);

        auto sum = loudness.runningSum();
        for (int i = 0; i < length; ++i)
            sum += runPowers[static_cast<std::size_t> (i)];

        if (observer != nullptr)
            observer->framePowersMeasured (runPowers.data(), length);

        loudness.advance (sum, length, meters);
        done += length;
    }
}

void MeasuringCore::addWeightedSquares (int channel, const float* samples, int length) noexcept
{
    const auto c = static_cast<std::size_t> (channel);
    const auto weight = weights[c];

    // A channel loudness leaves out needs no filtering.
    if (!(weight > 0.0))
        return;

    // The channel's memory in registers for the run.
    const auto& shelf = kWeighting.preFilter;
    const auto& highPass = kWeighting.rlbFilter;
    auto shelfZ1 = memory.shelfZ1[c], shelfZ2 = memory.shelfZ2[c];
    auto highPassZ1 = memory.highPassZ1[c], highPassZ2 = memory.highPassZ2[c];

    for (int i = 0; i < length; ++i)
    {
        const double x = isFiniteSample (samples[i]) ? samples[i] : 0.0f;
        const auto y = KWeighting::runSection (highPass, highPassZ1, highPassZ2,
                                               KWeighting::runSection (shelf, shelfZ1, shelfZ2, x));
        runPowers[static_cast<std::size_t> (i)] += weight * y * y;
    }

    memory.shelfZ1[c] = shelfZ1;
    memory.shelfZ2[c] = shelfZ2;
    memory.highPassZ1[c] = highPassZ1;
    memory.highPassZ2[c] = highPassZ2;
}

void MeasuringCore::measureTruePeak (const float* const* channels, int numFrames, MeterSnapshot& meters) noexcept
{
    truePeak.measure (channels, numChannels, numFrames, meters, blockPeaks.data());
    for (std::size_t c = 0; c < static_cast<std::size_t> (numChannels); ++c)
        channelHolds[c] = std::max (channelHolds[c], blockPeaks[c]);
}

} // namespace vorlund
