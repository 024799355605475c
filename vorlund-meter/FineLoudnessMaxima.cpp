#include "FineLoudnessMaxima.h"

#include "LoudnessBlockGrid.h"

#include <engine/Levels.h>
#include <engine/LoudnessBlocks.h>

#include <algorithm>
#include <limits>
#include <numeric>

namespace vorlund::analyzer
{

void FineLoudnessMaxima::prepare (double sampleRate, int channelCount)
{
    numChannels = std::clamp (channelCount, 1, 2);
    weighting.design (sampleRate);
    state.fill (0.0);

    const int blockLength = LoudnessBlocks::blockLengthFor (sampleRate);
    hop = fineHopLength (blockLength);
    const int hopsPerBlock = blockLength / hop;
    momentaryHops = momentaryBlocks * hopsPerBlock;
    shortTermHops = shortTermBlocks * hopsPerBlock;

    hopSums.assign (static_cast<size_t> (shortTermHops), 0.0);
    hopSum = 0.0;
    hopSamples = 0;
    ringPosition = 0;
    hopsClosed = 0;
    momentarySum = shortTermSum = 0.0;
    maxMomentarySum = maxShortTermSum = -1.0;
}

void FineLoudnessMaxima::process (const float* const* channels, int numSamples) noexcept
{
    const float* left = channels[0];

    // Samples the engine would not measure (NaN, infinity) count as silence here too.
    const auto sample = [] (float x) { return isFiniteSample (x) ? static_cast<double> (x) : 0.0; };

    if (numChannels == 1)
    {
        // One channel feeds both lanes: filter it once and count it twice.
        for (int i = 0; i < numSamples; ++i)
        {
            const double y = KWeighting::runSection (
                weighting.rlbFilter, state[2], state[3],
                KWeighting::runSection (weighting.preFilter, state[0], state[1], sample (left[i])));
            hopSum += 2.0 * y * y;
            if (++hopSamples == hop)
                closeHop();
        }
        return;
    }

    const float* right = channels[1];
    for (int i = 0; i < numSamples; ++i)
    {
        hopSum += weighting.weightedSquares (state, sample (left[i]), sample (right[i]));
        if (++hopSamples == hop)
            closeHop();
    }
}

void FineLoudnessMaxima::closeHop() noexcept
{
    const auto ringSize = static_cast<int> (hopSums.size());
    const int leavingMomentary = (ringPosition - momentaryHops + ringSize) % ringSize;

    momentarySum += hopSum - hopSums[static_cast<size_t> (leavingMomentary)];
    shortTermSum += hopSum - hopSums[static_cast<size_t> (ringPosition)];
    hopSums[static_cast<size_t> (ringPosition)] = hopSum;
    ringPosition = (ringPosition + 1) % ringSize;
    ++hopsClosed;
    hopSum = 0.0;
    hopSamples = 0;

    // Running sums drift by rounding; rebuilding them once per lap keeps a
    // loud passage from leaving a residue in the silence after it.
    if (ringPosition == 0)
        resumWindows();

    if (hopsClosed >= momentaryHops)
        maxMomentarySum = std::max (maxMomentarySum, momentarySum);
    if (hopsClosed >= shortTermHops)
        maxShortTermSum = std::max (maxShortTermSum, shortTermSum);
}

void FineLoudnessMaxima::resumWindows() noexcept
{
    shortTermSum = std::accumulate (hopSums.begin(), hopSums.end(), 0.0);
    momentarySum = std::accumulate (hopSums.end() - momentaryHops, hopSums.end(), 0.0);
}

double FineLoudnessMaxima::toLufs (double maxSum, int windowHops) const noexcept
{
    const double power = maxSum / (static_cast<double> (windowHops) * hop);
    // The same floor as the engine's read-outs: below it the window is silent.
    if (power <= silenceThreshold)
        return -std::numeric_limits<double>::infinity();
    return vorlund::powerToLufs (power);
}

double FineLoudnessMaxima::maxMomentaryLufs() const noexcept { return toLufs (maxMomentarySum, momentaryHops); }

double FineLoudnessMaxima::maxShortTermLufs() const noexcept { return toLufs (maxShortTermSum, shortTermHops); }

} // namespace vorlund::analyzer
