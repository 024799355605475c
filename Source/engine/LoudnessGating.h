#pragma once

#include "Levels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The gating of ITU-R BS.1770 integrated loudness and of EBU Tech 3342
// loudness range, shared by the live meter and the offline analyzer: an
// absolute gate at -70 LUFS, then a relative gate a number of LU below the
// power mean of what passed the absolute gate. Entries are K-weighted powers
// (see powerToLufs), read through powerAt (index) so that the caller decides
// how its storage is read (the live meter's history atomically).
namespace vorlund::gating
{

inline constexpr double absoluteGateLufs = -70.0;
inline constexpr double integratedRelativeGateLu = 10.0; // BS.1770 integrated loudness
inline constexpr double rangeRelativeGateLu = 20.0;      // EBU Tech 3342 loudness range

// Whether an entry exactly at a gate passes it: BS.1770 passes blocks above
// the gates, Tech 3342 short-term readings at or above them.
enum class Edge
{
    above,
    atOrAbove
};

template <Edge edge>
constexpr bool passes (double power, double gate) noexcept
{
    if constexpr (edge == Edge::above)
        return power > gate;
    else
        return power >= gate;
}

struct PowerSum
{
    double sum = 0.0;
    std::int64_t count = 0;
};

// Sum and count of the first `count` powers that pass the gate. Four independent
// accumulators and no branches: a serial sum would wait on every addition,
// and a programme's blocks fall either side of a gate at random.
template <Edge edge, typename PowerAt>
PowerSum sumPassing (std::int64_t count, const PowerAt& powerAt, double gate) noexcept
{
    double sum0 = 0.0, sum1 = 0.0, sum2 = 0.0, sum3 = 0.0;
    std::int64_t count0 = 0, count1 = 0, count2 = 0, count3 = 0;
    std::int64_t i = 0;

    for (; i + 4 <= count; i += 4)
    {
        const double p0 = powerAt (i), p1 = powerAt (i + 1), p2 = powerAt (i + 2), p3 = powerAt (i + 3);
        const bool pass0 = passes<edge> (p0, gate), pass1 = passes<edge> (p1, gate), pass2 = passes<edge> (p2, gate),
                   pass3 = passes<edge> (p3, gate);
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
        const double p = powerAt (i);
        const bool pass = passes<edge> (p, gate);
        sum0 += p * static_cast<double> (pass);
        count0 += pass;
    }

    return { (sum0 + sum1) + (sum2 + sum3), count0 + count1 + count2 + count3 };
}

// The one gate that stands for both: an entry passes both gates when it
// passes this one, so an entry below -70 LUFS stays out even when the
// relative gate lies lower. Nothing when no entry passes the absolute gate.
template <Edge edge, typename PowerAt>
std::optional<double> bothGatesPower (std::int64_t count, const PowerAt& powerAt, double relativeGateLu) noexcept
{
    const double absoluteGate = lufsToPower (absoluteGateLufs);
    const auto absolute = sumPassing<edge> (count, powerAt, absoluteGate);

    if (absolute.count == 0)
        return std::nullopt;

    // A power ratio of exactly 10 or 100 for the usual 10 or 20 LU.
    const double relativeGate =
        absolute.sum / static_cast<double> (absolute.count) / std::pow (10.0, relativeGateLu / 10.0);
    return std::max (absoluteGate, relativeGate);
}

// The mean power of the gating blocks that pass both gates of integrated
// loudness; nothing when none does. Its level, powerToLufs of it, is the
// integrated loudness.
template <typename PowerAt>
std::optional<double> gatedMeanPower (std::int64_t count, const PowerAt& powerAt) noexcept
{
    const auto gate = bothGatesPower<Edge::above> (count, powerAt, integratedRelativeGateLu);

    if (!gate)
        return std::nullopt;

    const auto gated = sumPassing<Edge::above> (count, powerAt, *gate);

    if (gated.count == 0)
        return std::nullopt;

    return gated.sum / static_cast<double> (gated.count);
}

// gatedMeanPower of every prefix of the powers (the first 1, 2, ... n), as
// a meter reads integrated loudness block by block, in O(n log n) rather
// than a pass over the history per block: the powers filed so far are summed
// in Fenwick trees, the loudest first, so that those above a gate are one
// prefix.
inline std::vector<std::optional<double>> gatedMeanPowersOfPrefixes (std::span<const double> powers)
{
    std::vector<double> sorted (powers.begin(), powers.end());
    std::sort (sorted.begin(), sorted.end());
    const auto size = sorted.size();

    // How many powers lie above x: a power above a gate comes before every
    // power at or below it.
    const auto numAbove = [&sorted, size] (double x)
    { return size - static_cast<std::size_t> (std::upper_bound (sorted.begin(), sorted.end(), x) - sorted.begin()); };

    std::vector<double> sums (size + 1, 0.0);
    std::vector<std::int64_t> counts (size + 1, 0);
    const auto lowestBit = [] (std::size_t i) { return i & (~i + 1); };

    const double absoluteGate = lufsToPower (absoluteGateLufs);
    const double relativeRatio = std::pow (10.0, integratedRelativeGateLu / 10.0);
    PowerSum absolute;
    std::vector<std::optional<double>> means;
    means.reserve (size);

    for (const double power : powers)
    {
        for (auto i = numAbove (power) + 1; i <= size; i += lowestBit (i))
        {
            sums[i] += power;
            ++counts[i];
        }

        if (passes<Edge::above> (power, absoluteGate))
        {
            absolute.sum += power;
            ++absolute.count;
        }
        if (absolute.count == 0)
        {
            means.emplace_back();
            continue;
        }

        const double gate =
            std::max (absoluteGate, absolute.sum / static_cast<double> (absolute.count) / relativeRatio);
        PowerSum above;
        for (auto i = numAbove (gate); i > 0; i -= lowestBit (i))
        {
            above.sum += sums[i];
            above.count += counts[i];
        }
        if (above.count == 0)
            means.emplace_back();
        else
            means.emplace_back (above.sum / static_cast<double> (above.count));
    }
    return means;
}

} // namespace vorlund::gating
