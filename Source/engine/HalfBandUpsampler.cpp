/*
 * Appends input to a buffer behind the samples already seen and hands each stretch to a kernel
 * that computes the 2x outputs or their peak. prepare() must run first, as it sets the taps and
 * sizes the buffer. process() and processToPeak() advance the same history, so a stream continues
 * across calls of any length.
 */
#include "HalfBandUpsampler.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace vorlund
{
namespace
{

// New input taken in per move of the history: long enough that moving the
// history costs little per sample, short enough to stay in the first-level cache.
constexpr int runCapacity = 512;

} // namespace

void HalfBandUpsampler::prepare (std::span<const float> halfBandTaps)
{
    const auto numTaps = static_cast<int> (halfBandTaps.size());
    assert (numTaps >= 3 && numTaps % 4 == 3);

    historyLength = numTaps / 2;
    centreTap = halfBandTaps[static_cast<std::size_t> (historyLength)];
    pairTaps.clear();

    // With 7 taps historyLength is 3: this keeps taps 0 and 2, skips the zero tap 1, and symmetry
    // covers 4 and 6.
    for (int k = 0; k < historyLength; k += 2)
        pairTaps.push_back (halfBandTaps[static_cast<std::size_t> (k)]);

    runEnd = historyLength + runCapacity;
    recent.assign (static_cast<std::size_t> (runEnd + kernels::readPastEnd), 0.0f);
    reset();
}

void HalfBandUpsampler::reset() noexcept
{
    std::fill (recent.begin(), recent.end(), 0.0f);
    // The zeros before this position give the first output a full window of silence.
    writePosition = historyLength;
}

void HalfBandUpsampler::process (const float* input, float* output, int numSamples) noexcept
{
    while (numSamples > 0)
    {
        const auto [run, length] = takeRun (input, numSamples);
        kernels::halfBandOutputs (run, output, length);
        input += length;
        output += 2 * length;
        numSamples -= length;
    }
}

float HalfBandUpsampler::processToPeak (const float* input, int numSamples, float peak) noexcept
{
    while (numSamples > 0)
    {
        const auto [run, length] = takeRun (input, numSamples);
        peak = kernels::halfBandPeak (run, length, peak);
        input += length;
        numSamples -= length;
    }

    return peak;
}

HalfBandUpsampler::TakenRun HalfBandUpsampler::takeRun (const float* input, int numSamples) noexcept
{
    // Leaves room for at least one sample, so the callers' loops always progress.
    if (writePosition == runEnd)
        moveHistoryToFront();

    const auto length = std::min (numSamples, runEnd - writePosition);
    auto* newest = recent.data() + writePosition;

    for (int i = 0; i < length; ++i)
        newest[i] = 2.0f * input[i];

    writePosition += length;
    // The view points into recent, so it must be used before the next takeRun().
    return { { newest - historyLength, historyLength, pairTaps.data(), static_cast<int> (pairTaps.size()), centreTap },
             length };
}

void HalfBandUpsampler::moveHistoryToFront() noexcept
{
    // The source starts at 512 here, so a longer history overlaps its destination and memcpy would
    // not do.
    std::memmove (recent.data(), recent.data() + writePosition - historyLength,
                  static_cast<std::size_t> (historyLength) * sizeof (float));
    writePosition = historyLength;
}

} // namespace vorlund
