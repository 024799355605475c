#include "TruePeakDetector.h"

#include "Levels.h"

#include <algorithm>
#include <limits>

namespace vorlund
{
namespace
{

// A NaN compares false and is skipped. One running maximum per lane, the
// lanes in the inner loop: that loop runs as vector code, where a single
// running maximum would stay scalar (reordering its comparisons could change
// how a NaN is treated).
float peakMagnitude (const float* samples, int numSamples, float peak) noexcept
{
    constexpr int lanes = 32;
    float lanePeaks[lanes] = {};
    int i = 0;

    for (; i + lanes <= numSamples; i += lanes)
        for (int lane = 0; lane < lanes; ++lane)
        {
            const auto magnitude = std::abs (samples[i + lane]);
            lanePeaks[lane] = magnitude > lanePeaks[lane] ? magnitude : lanePeaks[lane];
        }

    for (; i < numSamples; ++i)
    {
        const auto magnitude = std::abs (samples[i]);
        peak = magnitude > peak ? magnitude : peak;
    }

    for (const auto lanePeak : lanePeaks)
        peak = std::max (peak, lanePeak);

    return peak;
}

void copyZeroingNonFinite (const float* source, float* destination, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto sample = source[i];
        destination[i] = isFiniteSample (sample) ? sample : 0.0f;
    }
}

} // namespace

void TruePeakDetector::prepare (int numChannels, int maximumBlockSize)
{
    // Pieces short enough that the input and its up-sampled copy stay in the
    // first-level cache.
    constexpr int longestPiece = 256;

    upsampler.prepare (numChannels);
    pieceLength = std::clamp (maximumBlockSize, 1, longestPiece);
    finiteCopy.assign (static_cast<std::size_t> (pieceLength), 0.0f);
    upsampled.assign (static_cast<std::size_t> (TruePeakUpsampler::factor * pieceLength), 0.0f);
    prepared = true;
}

void TruePeakDetector::reset (MeterSnapshot& meters) noexcept
{
    meters.truePeakHoldDb.store (MeterSnapshot::emptyHoldDb, std::memory_order_relaxed);
    meters.overCount.store (0);
    meters.overActive.store (false, std::memory_order_relaxed);
    upsampler.reset();
}

void TruePeakDetector::measure (const juce::AudioBuffer<float>& buffer, MeterSnapshot& meters) noexcept
{
    measure (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples(), meters);
}

void TruePeakDetector::measure (const float* const* channels, int numChannelsGiven, int numSamples,
                                MeterSnapshot& meters, float* channelPeaks) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    if (!prepared)
    {
        // Unprepared: fall back to the sample peak, and leave hold and overs alone.
        meters.truePeakDb.store (std::max (meters.peakDb (0), meters.peakDb (1)), relaxed);
        return;
    }

    const auto numChannels = std::min (numChannelsGiven, upsampler.getNumChannels());
    float peak = 0.0f;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto channelPeak = upsampledPeak (channels[channel], channel, numSamples);
        if (channelPeaks != nullptr)
            channelPeaks[channel] = std::min (channelPeak, std::numeric_limits<float>::max());
        peak = std::max (peak, channelPeak);
    }

    // Finite input near the float limit can overflow in the filters.
    peak = std::min (peak, std::numeric_limits<float>::max());
    const auto truePeakDb = static_cast<float> (amplitudeToDb (peak));
    meters.truePeakDb.store (truePeakDb, relaxed);

    if (truePeakDb > meters.truePeakHoldDb.load (relaxed))
        meters.truePeakHoldDb.store (truePeakDb, relaxed);

    const auto over = isOver (truePeakDb);

    if (over && !meters.overActive.load (relaxed))
        meters.overCount.fetch_add (1);

    meters.overActive.store (over, relaxed);
}

float TruePeakDetector::upsampledPeak (const float* samples, int channel, int numSamples) noexcept
{
    float peak = 0.0f;

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const auto length = std::min (pieceLength, numSamples - start);
        copyZeroingNonFinite (samples + start, finiteCopy.data(), length);
        upsampler.process (channel, finiteCopy.data(), upsampled.data(), length);
        peak = peakMagnitude (upsampled.data(), TruePeakUpsampler::factor * length, peak);
    }

    return peak;
}

} // namespace vorlund
