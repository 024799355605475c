/*
 * Takes blocks of channels through K-weighting and true-peak detection and files the results in
 * the caller's snapshot. Preparing packs the channels of positive weight into the first slots of
 * parallel arrays; the loudness pass walks those slots, while the true-peak pass walks every
 * prepared channel. Filter memory, the open loudness block and the channel holds carry over from
 * one call to the next until a reset.
 */
#include "MeasuringCore.h"

#include "Levels.h"
#include "SimdTargets.h"

#include <algorithm>

namespace vorlund
{

void MeasuringCore::prepare (double sampleRate, std::span<const double> channelWeights, int maximumBlockSize,
                             MeterSnapshot& meters)
{
    simd::chooseTargetNow();
    // An empty weight list still gives one channel, and 30 weights give 24.
    numChannels = std::clamp (static_cast<int> (channelWeights.size()), 1, maxChannels);
    kWeighting.design (sampleRate);

    // A channel loudness leaves out needs no filtering (nor does the one an
    // empty list still measures the true peak of).
    numWeighted = 0;
    // Slots past the last weighted channel must hold zero, also when an earlier preparation had
    // filled more of them.
    weightedWeights.fill (0.0);
    const auto numGiven = std::min<std::size_t> (channelWeights.size(), maxChannels);
    for (std::size_t channel = 0; channel < numGiven; ++channel)
        if (channelWeights[channel] > 0.0)
        {
            // Weights of 1.0, 0 and 1.4 pack as channels 0 and 2 with weights 1.0 and 1.4, so
            // numWeighted ends at 2.
            weightedChannels[static_cast<std::size_t> (numWeighted)] = static_cast<int> (channel);
            weightedWeights[static_cast<std::size_t> (numWeighted)] = channelWeights[channel];
            ++numWeighted;
        }

    loudness.prepare (sampleRate, meters);
    truePeak.prepare (numChannels, maximumBlockSize);
    reset (meters);
}

void MeasuringCore::reset (MeterSnapshot& meters) noexcept
{
    filterMemory.fill (0.0);
    loudness.reset (meters);
    truePeak.reset (meters);
    channelHolds.fill (0.0f);
}

void MeasuringCore::measure (const float* const* channels, int numFrames, MeterSnapshot& meters,
                             LaneLevelsPass* levels) noexcept
{
    if (numFrames <= 0)
        return;
    measureLoudness (channels, numFrames, meters, levels);

    // Stored before the true peak, which an unprepared detector takes from them.
    if (levels != nullptr)
        levels->state.store (meters);
    measureTruePeak (channels, numFrames, meters);
}

void MeasuringCore::measureLoudness (const float* const* channels, int numFrames, MeterSnapshot& meters,
                                     LaneLevelsPass* levels) noexcept
{
    auto* const observer = loudness.getObserver();
    std::array<const float*, maxChannels> runChannels{};
    kernels::KWeightingRun run{ runChannels.data(),   weightedWeights.data(), numWeighted, kWeighting.preFilter,
                                kWeighting.rlbFilter, filterMemory.data(),    memoryStride };

    // At 48 kHz, 1000 frames with 300 left in the open block go as runs of 256, 44, 256, 256 and
    // 188.
    for (int done = 0; done < numFrames;)
    {
        // Up to the end of the block given, of the open 100 ms block or of a run.
        const auto length = std::min ({ numFrames - done, loudness.samplesLeftInBlock(), runLength });

        for (std::size_t k = 0; k < static_cast<std::size_t> (numWeighted); ++k)
            runChannels[k] = channels[weightedChannels[k]] + done;

        LaneLevelsPass runLevels;
        if (levels != nullptr)
        {
            // A fresh copy for each run, since the offset counts from the block's first frame;
            // only the state is carried back to the caller.
            runLevels = *levels;
            runLevels.left += done;
            runLevels.right += done;
            run.levels = &runLevels;
        }

        // The open block's sum goes in and comes back with this run added, ready for advance().
        const auto sum = kernels::kWeightedPowers (run, runPowers.data(), length, loudness.runningSum());

        if (levels != nullptr)
            levels->state = runLevels.state;

        if (observer != nullptr)
            observer->framePowersMeasured (runPowers.data(), length);

        loudness.advance (sum, length, meters);
        done += length;
    }
}

void MeasuringCore::measureTruePeak (const float* const* channels, int numFrames, MeterSnapshot& meters) noexcept
{
    truePeak.measure (channels, numChannels, numFrames, meters, blockPeaks.data());
    for (std::size_t c = 0; c < static_cast<std::size_t> (numChannels); ++c)
        channelHolds[c] = std::max (channelHolds[c], blockPeaks[c]);
}

} // namespace vorlund
