#include "HalfBandUpsampler.h"

#include "HalfBandKernels.h"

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

    for (int k = 0; k < historyLength; k += 2)
        pairTaps.push_back (halfBandTaps[static_cast<std::size_t> (k)]);

    runEnd = historyLength + runCapacity;
    recent.assign (static_cast<std::size_t> (runEnd + kernels::readPastEnd), 0.0f);
    reset();
}

void HalfBandUpsampler::reset() noexcept
{
    std::fill (recent.begin(), recent.end(), 0.0f);
    writePosition = historyLength;
}

void HalfBandUpsampler::process (const float* input, float* output, int numSamples) noexcept
{
    while (numSamples > 0)
    {
        const float* windows = nullptr;
        const auto run = takeRun (input, numSamples, windows);
        kernels::halfBandOutputs (
            { windows, historyLength, pairTaps.data(), static_cast<int> (pairTaps.size()), centreTap }, output, run);
        input += run;
        output += 2 * run;
        numSamples -= run;
    }
}

float HalfBandUpsampler::processToPeak (const float* input, int numSamples, float peak) noexcept
{
    while (numSamples > 0)
    {
        const float* windows = nullptr;
        const auto run = takeRun (input, numSamples, windows);
        peak = kernels::halfBandPeak (
            { windows, historyLength, pairTaps.data(), static_cast<int> (pairTaps.size()), centreTap }, run, peak);
        input += run;
        numSamples -= run;
    }

    return peak;
}

int HalfBandUpsampler::takeRun (const float* input, int numSamples, const float*& windows) noexcept
{
    if (writePosition == runEnd)
        moveHistoryToFront();

    const auto run = std::min (numSamples, runEnd - writePosition);
    auto* newest = recent.data() + writePosition;

    for (int i = 0; i < run; ++i)
        newest[i] = 2.0f * input[i];

    windows = newest - historyLength;
    writePosition += run;
    return run;
}

void HalfBandUpsampler::moveHistoryToFront() noexcept
{
    std::memmove (recent.data(), recent.data() + writePosition - historyLength,
                  static_cast<std::size_t> (historyLength) * sizeof (float));
    writePosition = historyLength;
}

} // namespace vorlund
