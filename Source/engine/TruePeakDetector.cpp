/*
 * Turns each block into one true-peak reading in decibels and updates the hold and the over count
 * from it. Samples pass through a cleaned copy, a piece at a time, into the up-sampler, which
 * returns the running maximum instead of its output. The up-sampler remembers each channel between
 * calls, so blocks must arrive in order.
 */
#include "TruePeakDetector.h"

#include "HalfBandKernels.h"
#include "Levels.h"
#include "SimdTargets.h"

#include <algorithm>
#include <limits>

namespace vorlund
{

void TruePeakDetector::prepare (int numChannels, int maximumBlockSize)
{
    simd::chooseTargetNow();
    // Pieces short enough that the input and the up-sampler's runs stay in
    // the first-level cache.
    constexpr int longestPiece = 256;

    upsampler.prepare (numChannels);
    // The lower bound of 1 keeps the piece loop in upsampledPeak() advancing even when the given
    // block size is 0.
    pieceLength = std::clamp (maximumBlockSize, 1, longestPiece);
    finiteCopy.assign (static_cast<std::size_t> (pieceLength), 0.0f);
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

    // Channels beyond the prepared count are ignored, and their entries in channelPeaks are left
    // as they were.
    const auto numChannels = std::min (numChannelsGiven, upsampler.getNumChannels());
    float peak = 0.0f;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        // Finite input near the float limit can overflow in the filters.
        const auto channelPeak =
            std::min (upsampledPeak (channels[channel], channel, numSamples), std::numeric_limits<float>::max());
        if (channelPeaks != nullptr)
            channelPeaks[channel] = channelPeak;
        peak = std::max (peak, channelPeak);
    }

    const auto truePeakDb = static_cast<float> (amplitudeToDb (peak));
    meters.truePeakDb.store (truePeakDb, relaxed);

    if (truePeakDb > meters.truePeakHoldDb.load (relaxed))
        meters.truePeakHoldDb.store (truePeakDb, relaxed);

    const auto over = isOver (truePeakDb);

    // Only the step from not over to over counts: blocks reading -0.5, -0.8, -1.0 and -0.3 dBTP
    // add two overs, the first and the last.
    if (over && !meters.overActive.load (relaxed))
        meters.overCount.fetch_add (1);

    meters.overActive.store (over, relaxed);
}

float TruePeakDetector::upsampledPeak (const float* samples, int channel, int numSamples) noexcept
{
    float peak = 0.0f;

    // With pieces of 256, a block of 600 goes as 256, 256 and 88; peak is passed through each, so
    // it ends as the largest of all.
    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const auto length = std::min (pieceLength, numSamples - start);
        kernels::copyZeroingNonFinite (samples + start, finiteCopy.data(), length);
        peak = upsampler.processToPeak (channel, finiteCopy.data(), length, peak);
    }

    return peak;
}

} // namespace vorlund
