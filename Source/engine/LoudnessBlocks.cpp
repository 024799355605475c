#include "LoudnessBlocks.h"

#include <algorithm>

namespace vorlund
{
namespace
{
void sizeOnce (std::vector<double>& entries, int size)
{
    // Later prepares must not touch the vector itself: a reader may be
    // reading its entries at that moment.
    if (entries.empty())
        entries.assign (static_cast<std::size_t> (size), 0.0);
}

void zeroEntries (std::vector<double>& entries) noexcept
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        storeEntry (entries, i, 0.0);
}
} // namespace

void LoudnessBlocks::prepare (double sampleRate, MeterSnapshot& meters)
{
    blockLength = blockLengthFor (sampleRate);
    sizeOnce (meters.momentaryBlocks, MeterSnapshot::momentaryRingSize);
    sizeOnce (meters.shortTermBlocks, MeterSnapshot::shortTermRingSize);
    sizeOnce (meters.gateHistory, MeterSnapshot::gateHistoryCapacity);
}

void LoudnessBlocks::reset (MeterSnapshot& meters) noexcept
{
    blockSum = 0.0;
    blockSamples = 0;
    momentaryWrite = 0;
    shortTermWrite = 0;
    momentaryFill = 0;
    shortTermFill = 0;
    historyCount = 0;

    meters.momentaryFill.store (0, std::memory_order_release);
    meters.shortTermFill.store (0, std::memory_order_release);
    meters.gateHistoryCount.store (0, std::memory_order_release);
    zeroEntries (meters.momentaryBlocks);
    zeroEntries (meters.shortTermBlocks);
}

void LoudnessBlocks::advance (double newSum, std::int32_t samplesAdded, MeterSnapshot& meters) noexcept
{
    blockSum = newSum;
    blockSamples += samplesAdded;

    if (blockSamples >= blockLength)
        closeBlock (meters);
}

void LoudnessBlocks::closeBlock (MeterSnapshot& meters) noexcept
{
    const auto power = blockSum / blockSamples;
    blockSum = 0.0;
    blockSamples = 0;

    // Unprepared: there is nowhere to file the block.
    if (meters.momentaryBlocks.empty())
        return;

    storeEntry (meters.momentaryBlocks, static_cast<std::size_t> (momentaryWrite), power);
    storeEntry (meters.shortTermBlocks, static_cast<std::size_t> (shortTermWrite), power);
    momentaryWrite = (momentaryWrite + 1) % MeterSnapshot::momentaryRingSize;
    shortTermWrite = (shortTermWrite + 1) % MeterSnapshot::shortTermRingSize;

    shortTermFill = std::min (shortTermFill + 1, MeterSnapshot::shortTermRingSize);
    momentaryFill = std::min (momentaryFill + 1, MeterSnapshot::momentaryRingSize);
    meters.shortTermFill.store (shortTermFill, std::memory_order_release);
    meters.momentaryFill.store (momentaryFill, std::memory_order_release);

    const auto historyHasRoom = historyCount < MeterSnapshot::gateHistoryCapacity;

    if (momentaryFill == LoudnessBlockGrid::gatingBlocks && (historyHasRoom || observer != nullptr))
    {
        double gatingSum = 0.0;

        for (std::size_t i = 0; i < LoudnessBlockGrid::gatingBlocks; ++i)
            gatingSum += loadEntry (meters.momentaryBlocks, i);

        const auto gatingPower = gatingSum / LoudnessBlockGrid::gatingBlocks;

        if (historyHasRoom)
        {
            storeEntry (meters.gateHistory, static_cast<std::size_t> (historyCount), gatingPower);
            ++historyCount;
            meters.gateHistoryCount.store (historyCount, std::memory_order_release);
        }

        if (observer != nullptr)
            observer->gatingBlockClosed (gatingPower);
    }

    if (observer != nullptr)
        observer->loudnessBlockClosed (power);
}

} // namespace vorlund
