#include "MeterSnapshot.h"

#include "Levels.h"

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

struct GatedSum
{
    double sum = 0.0;
    std::int32_t count = 0;
};

// Sum and count of the first `count` history entries above the gate. Four
// independent accumulators and no branches: a serial sum would wait on every
// addition, and a programme's blocks fall either side of a gate at random.
GatedSum sumAbove (const std::vector<double>& history, std::int32_t count, double gate) noexcept
{
    double sum0 = 0.0, sum1 = 0.0, sum2 = 0.0, sum3 = 0.0;
    std::int32_t count0 = 0, count1 = 0, count2 = 0, count3 = 0;
    std::int32_t i = 0;

    const auto entry = [&history] (std::int32_t index)
    { return loadEntry (history, static_cast<std::size_t> (index)); };

    for (; i + 4 <= count; i += 4)
    {
        const auto p0 = entry (i), p1 = entry (i + 1), p2 = entry (i + 2), p3 = entry (i + 3);
        const bool pass0 = p0 > gate, pass1 = p1 > gate, pass2 = p2 > gate, pass3 = p3 > gate;
        sum0 += p0 * static_cast<double> (pass0);
        sum1 += p1 * static_cast<double> (pass1);
        sum2 += p2 * static_cast<double> (pass2);
        sum3 += p3 * static_cast<double> (pass3);
        count0 += pass0;
        count1 += pass1;
        count2 += pass2;
        count3 += pass3;
    }

    for (; i < count; ++i)
    {
        const auto p = entry (i);
        const bool pass = p > gate;
        sum0 += p * static_cast<double> (pass);
        count0 += pass;
    }

    return { (sum0 + sum1) + (sum2 + sum3), count0 + count1 + count2 + count3 };
}

// Gating thresholds as powers: -70 LUFS absolute, and 10 LU below the
// absolute-gated level (a power ratio of 10).
const double absoluteGatePower = lufsToPower (-70.0);
constexpr double relativeGateRatio = 10.0;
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

    // First pass: the absolute gate.
    const auto absolute = sumAbove (gateHistory, count, absoluteGatePower);

    if (absolute.count == 0)
        return floorDb;

    // Second pass: both gates. Blocks below -70 LUFS stay out even when the
    // relative gate lies lower.
    const auto relativeGatePower = absolute.sum / absolute.count / relativeGateRatio;
    const auto gated = sumAbove (gateHistory, count, std::max (absoluteGatePower, relativeGatePower));

    if (gated.count == 0)
        return floorDb;

    return static_cast<float> (powerToLufs (gated.sum / gated.count));
}

void MeterSnapshot::resetPeakHold() noexcept
{
    truePeakHoldDb.store (emptyHoldDb, std::memory_order_relaxed);
    overCount.store (0);
    overActive.store (false, std::memory_order_relaxed);
}

} // namespace vorlund
