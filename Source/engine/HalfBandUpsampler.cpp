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

    for (int k = 0; k < historyLength; k += 2)
        pairTaps.push_back (halfBandTaps[static_cast<std::size_t> (k)]);

    recent.assign (static_cast<std::size_t> (historyLength + runCapacity), 0.0f);
    evenSums.assign (static_cast<std::size_t> (runCapacity), 0.0f);
    reset();
}

void HalfBandUpsampler::reset() noexcept
{
    std::fill (recent.begin(), recent.end(), 0.0f);
    writePosition = historyLength;
}

void HalfBandUpsampler::process (const float* input, float* output, int numSamples) noexcept
{
    const auto capacity = static_cast<int> (recent.size());

    while (numSamples > 0)
    {
        if (writePosition == capacity)
            moveHistoryToFront();

        const auto run = std::min (numSamples, capacity - writePosition);
        auto* newest = recent.data() + writePosition;

        for (int i = 0; i < run; ++i)
            newest[i] = 2.0f * input[i];

        computeOutputs (newest - historyLength, output, run);
        writePosition += run;
        input += run;
        output += 2 * run;
        numSamples -= run;
    }
}

void HalfBandUpsampler::moveHistoryToFront() noexcept
{
    std::memmove (recent.data(), recent.data() + writePosition - historyLength,
                  static_cast<std::size_t> (historyLength) * sizeof (float));
    writePosition = historyLength;
}

void HalfBandUpsampler::computeOutputs (const float* windows, float* output, int numOutputs) noexcept
{
    // Output t's window starts at windows + t. The loops over t are innermost
    // so that they run over several outputs at once; taking four pairs of taps
    // per pass keeps the running sums in registers for longer, and adds in the
    // same order as one pair at a time would.
    auto* even = evenSums.data();
    std::fill_n (even, numOutputs, 0.0f);
    const auto numPairs = static_cast<int> (pairTaps.size());
    int j = 0;

    for (; j + 4 <= numPairs; j += 4)
    {
        const auto* tap = pairTaps.data() + j;
        const auto* older = windows + j;
        const auto* newer = windows + historyLength - j;

        for (int t = 0; t < numOutputs; ++t)
        {
            auto sum = even[t];
            sum += (older[t] + newer[t]) * tap[0];
            sum += (older[t + 1] + newer[t - 1]) * tap[1];
            sum += (older[t + 2] + newer[t - 2]) * tap[2];
            sum += (older[t + 3] + newer[t - 3]) * tap[3];
            even[t] = sum;
        }
    }

    for (; j < numPairs; ++j)
    {
        const auto tap = pairTaps[static_cast<std::size_t> (j)];
        const auto* older = windows + j;
        const auto* newer = windows + historyLength - j;

        for (int t = 0; t < numOutputs; ++t)
            even[t] += (older[t] + newer[t]) * tap;
    }

    const auto* centre = windows + (historyLength + 1) / 2;

    for (int t = 0; t < numOutputs; ++t)
    {
        output[2 * t] = even[t];
        output[2 * t + 1] = centre[t] * centreTap;
    }
}

} // namespace vorlund
