#include "MeterSnapshot.h"

#include "Levels.h"
#include "LoudnessGating.h"

#include <algorithm>
#include <cmath>

namespace vorlund
{
namespace
{
int clampLane (int lane) noexcept { return std::clamp (lane, 0, 1); }

// Mean of the valid entries of a block ring, as a level.
float windowLufs (const std::vector<double>& ring, const std::atomic<std::int32_t>& fill) noexcept
{
    const auto count = fill.load (std::memory_order_acquire);

    if (count <= 0)
        return MeterSnapshot::floorDb;

    double sum = 0.0;

    for (std::int32_t i = 0; i < count; ++i)
        sum += loadEntry (ring, static_cast<std::size_t> (i));

    return static_cast<float> (powerToLufs (sum / count));
}
} // namespace

float MeterSnapshot::rmsDb (int lane) const noexcept
{
    const auto square = meanSquare[static_cast<std::size_t> (clampLane (lane))].load (std::memory_order_relaxed);
    return static_cast<float> (amplitudeToDb (std::sqrt (square)));
}

float MeterSnapshot::peakDb (int lane) const noexcept
{
    return static_cast<float> (
        amplitudeToDb (peak[static_cast<std::size_t> (clampLane (lane))].load (std::memory_order_relaxed)));
}

float MeterSnapshot::correlation() const noexcept
{
    const auto lr = corrLR.load (std::memory_order_relaxed);
    const auto ll = corrLL.load (std::memory_order_relaxed);
    const auto rr = corrRR.load (std::memory_order_relaxed);
    const auto norm = std::sqrt (ll * rr);

    if (!(norm > 1.0e-12))
        return 0.0f;

    return static_cast<float> (std::clamp (lr / norm, -1.0, 1.0));
}

float MeterSnapshot::momentaryLufs() const noexcept { return windowLufs (momentaryBlocks, momentaryFill); }

float MeterSnapshot::shortTermLufs() const noexcept { return windowLufs (shortTermBlocks, shortTermFill); }

float MeterSnapshot::integratedLufs() const noexcept
{
    const auto count = gateHistoryCount.load (std::memory_order_acquire);
    const auto history = [this] (std::int64_t index)
    { return loadEntry (gateHistory, static_cast<std::size_t> (index)); };
    const auto gatedPower = gating::gatedMeanPower (count, history);

    return gatedPower ? static_cast<float> (powerToLufs (*gatedPower)) : floorDb;
}

void MeterSnapshot::resetPeakHold() noexcept
{
    truePeakHoldDb.store (emptyHoldDb, std::memory_order_relaxed);
    overCount.store (0);
    overActive.store (false, std::memory_order_relaxed);
}

} // namespace vorlund
