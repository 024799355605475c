#include "measuring/FineLoudnessMaxima.h"

#include <engine/Levels.h>
#include <engine/LoudnessBlockGrid.h>

#include <algorithm>
#include <limits>
#include <numeric>

namespace vorlund::analyzer
{

void FineLoudnessMaxima::prepare (double sampleRate)
{
    const int blockLength = LoudnessBlockGrid::blockLength (sampleRate);
    hop = fineHopLength (blockLength);
    const int hopsPerBlock = blockLength / hop;
    momentaryHops = LoudnessBlockGrid::momentaryBlocks * hopsPerBlock;
    shortTermHops = LoudnessBlockGrid::shortTermBlocks * hopsPerBlock;

    hopSums.assign (static_cast<size_t> (shortTermHops), 0.0);
    hopSum = 0.0;
    hopSamples = 0;
    ringPosition = 0;
    hopsClosed = 0;
    momentarySum = shortTermSum = 0.0;
    maxMomentarySum = maxShortTermSum = -1.0;
}

void FineLoudnessMaxima::addFramePowers (const double* powers, int numFrames) noexcept
{
    while (numFrames > 0)
    {
        const int run = std::min (numFrames, hop - hopSamples);

        for (int i = 0; i < run; ++i)
            hopSum += powers[i];

        hopSamples += run;
        powers += run;
        numFrames -= run;

        if (hopSamples == hop)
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
