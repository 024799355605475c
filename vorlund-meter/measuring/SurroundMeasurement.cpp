#include "measuring/SurroundMeasurement.h"

#include <engine/Levels.h>

#include <algorithm>
#include <limits>

namespace vorlund::analyzer
{

void SurroundMeasurement::prepare (double sampleRate, const SurroundLayout& layout, int maximumBlockSize,
                                   MeterSnapshot& meters)
{
    weighting.design (sampleRate);
    weights.clear();
    for (const auto speaker : layout.speakers)
        weights.push_back (loudnessWeight (speaker));
    filterStates.assign (weights.size(), KWeighting::State{});
    loudness.prepare (sampleRate, meters);
    loudness.reset (meters);

    peaks.clear();
    for (size_t c = 0; c < weights.size(); ++c)
    {
        auto& peak = *peaks.emplace_back (std::make_unique<ChannelPeak>());
        peak.detector.prepare (1, maximumBlockSize);
        peak.detector.reset (peak.meters);
    }
    meters.truePeakHoldDb.store (MeterSnapshot::emptyHoldDb);
    meters.overCount.store (0);
    meters.overActive.store (false);
}

void SurroundMeasurement::process (const float* const* channels, int numFrames, MeterSnapshot& meters) noexcept
{
    if (numFrames <= 0)
        return;
    measureLoudness (channels, numFrames, meters);
    measureTruePeak (channels, numFrames, meters);
}

void SurroundMeasurement::measureLoudness (const float* const* channels, int numFrames, MeterSnapshot& meters) noexcept
{
    const auto numChannels = weights.size();
    auto* const observer = loudness.getObserver();

    for (int done = 0; done < numFrames;)
    {
        // Up to the end of the host block, of the open 100 ms block or of a run.
        const auto length = std::min ({ numFrames - done, loudness.samplesLeftInBlock(), framePowerRun });
        framePowers.fill (0.0);

        for (size_t c = 0; c < numChannels; ++c)
        {
            if (weights[c] <= 0.0) // the LFE
                continue;
            auto& state = filterStates[c];
            const float* samples = channels[c] + done;
            for (int i = 0; i < length; ++i)
            {
                const double x = isFiniteSample (samples[i]) ? samples[i] : 0.0f;
                const auto y =
                    KWeighting::runSection (weighting.rlbFilter, state[2], state[3],
                                            KWeighting::runSection (weighting.preFilter, state[0], state[1], x));
                framePowers[static_cast<size_t> (i)] += weights[c] * y * y;
            }
        }

        auto sum = loudness.runningSum();
        for (int i = 0; i < length; ++i)
            sum += framePowers[static_cast<size_t> (i)];

        if (observer != nullptr)
            observer->framePowersMeasured (framePowers.data(), length);

        loudness.advance (sum, length, meters);
        done += length;
    }
}

void SurroundMeasurement::measureTruePeak (const float* const* channels, int numFrames, MeterSnapshot& meters) noexcept
{
    float blockPeakDb = MeterSnapshot::floorDb;
    for (size_t c = 0; c < peaks.size(); ++c)
    {
        auto* samples = const_cast<float*> (channels[c]); // only read
        const juce::AudioBuffer<float> channel (&samples, 1, numFrames);
        peaks[c]->detector.measure (channel, peaks[c]->meters);
        blockPeakDb = std::max (blockPeakDb, peaks[c]->meters.truePeakDb.load (std::memory_order_relaxed));
    }

    // Over all channels, as the engine files the peak of its lanes.
    meters.truePeakDb.store (blockPeakDb);
    if (blockPeakDb > meters.truePeakHoldDb.load())
        meters.truePeakHoldDb.store (blockPeakDb);
    const auto over = TruePeakDetector::isOver (blockPeakDb);
    if (over && !meters.overActive.load())
        meters.overCount.fetch_add (1);
    meters.overActive.store (over);
}

double SurroundMeasurement::channelTruePeakDbtp (int channel) const noexcept
{
    const auto hold = peaks[static_cast<size_t> (channel)]->meters.truePeakHoldDb.load();
    return hold <= MeterSnapshot::floorDb ? -std::numeric_limits<double>::infinity() : static_cast<double> (hold);
}

} // namespace vorlund::analyzer
