// Compiled once per vector target: foreach_target.h includes this file again
// for each, and HWY_DYNAMIC_DISPATCH picks the best the processor runs.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/KWeightingKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "engine/KWeightingKernels.h"
#include "engine/Levels.h"

#include <algorithm>
#include <cstddef>

HWY_BEFORE_NAMESPACE();

namespace vorlund::kernels::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Frames filtered per pass: the run's samples of one group of channels,
// transposed to one vector per frame, fit in the first-level cache.
constexpr int framesPerPass = 256;

HWY_INLINE void advanceLaneLevels (const LaneLevelsPass& pass, LevelState& state, int frame)
{
    const double left = isFiniteSample (pass.left[frame]) ? pass.left[frame] : 0.0f;
    const double right = isFiniteSample (pass.right[frame]) ? pass.right[frame] : 0.0f;
    advanceLevels (pass.coefficients, state, left, right);
}

template <class Doubles>
struct Section
{
    using Vector = hn::Vec<Doubles>;
    Vector b0, b1, b2, a1, a2;

    explicit Section (const BiquadCoefficients& c)
    {
        const Doubles d;
        b0 = hn::Set (d, c.b0);
        b1 = hn::Set (d, c.b1);
        b2 = hn::Set (d, c.b2);
        a1 = hn::Set (d, c.a1);
        a2 = hn::Set (d, c.a2);
    }

    // KWeighting::runSection, lane by lane, in its order.
    HWY_INLINE Vector run (Vector& z1, Vector& z2, Vector x) const
    {
        const auto y = hn::Add (hn::Mul (b0, x), z1);
        z1 = hn::Add (hn::Sub (hn::Mul (b1, x), hn::Mul (a1, y)), z2);
        z2 = hn::Sub (hn::Mul (b2, x), hn::Mul (a2, y));
        return y;
    }
};

// One group of up to Lanes channels through one pass: adds each frame's
// weighted squares to powers (or starts them when first), and to the sum
// when the group is the last; and advances the lanes' level meters when
// asked, their scalar recurrences in the shadow of the filters'. The group's
// vectors are no wider than it needs: wider ones only cost more issue slots.
template <class Doubles, bool withLevels>
HWY_INLINE double filterGroup (const KWeightingRun& run, int firstChannel, int frameOffset, int length, bool first,
                               double* HWY_RESTRICT powers, double sum, bool addToSum)
{
    const Doubles d;
    const auto lanes = static_cast<int> (hn::Lanes (d));
    const auto count = std::min (lanes, run.numChannels - firstChannel);

    HWY_ALIGN double frames[framesPerPass * HWY_MAX_BYTES / sizeof (double)];

    for (int k = 0; k < count; ++k)
    {
        const auto* samples = run.channels[firstChannel + k] + frameOffset;

        for (int i = 0; i < length; ++i)
            frames[i * lanes + k] = isFiniteSample (samples[i]) ? samples[i] : 0.0f;
    }

    // Lanes past the last channel filter zeros and add nothing.
    for (int k = count; k < lanes; ++k)
        for (int i = 0; i < length; ++i)
            frames[i * lanes + k] = 0.0;

    const Section<Doubles> shelf (run.shelf), highPass (run.highPass);
    auto* const memory = run.memory + firstChannel;
    const auto stride = static_cast<std::size_t> (run.memoryStride);
    auto shelfZ1 = hn::LoadU (d, memory), shelfZ2 = hn::LoadU (d, memory + stride);
    auto highPassZ1 = hn::LoadU (d, memory + 2 * stride), highPassZ2 = hn::LoadU (d, memory + 3 * stride);
    const auto weights = hn::LoadU (d, run.weights + firstChannel);
    HWY_ALIGN double squares[HWY_MAX_BYTES / sizeof (double)];
    LevelState levels;
    if constexpr (withLevels)
        levels = run.levels->state;

    for (int i = 0; i < length; ++i)
    {
        if constexpr (withLevels)
            advanceLaneLevels (*run.levels, levels, frameOffset + i);

        const auto x = hn::Load (d, frames + i * lanes);
        const auto y = highPass.run (highPassZ1, highPassZ2, shelf.run (shelfZ1, shelfZ2, x));
        hn::Store (hn::Mul (hn::Mul (weights, y), y), d, squares);

        // In channel order, onto what the earlier groups added, as the
        // scalar code sums them.
        auto power = first ? 0.0 : powers[i];
        for (int k = 0; k < count; ++k)
            power += squares[k];

        powers[i] = power;
        if (addToSum)
            sum += power;
    }

    if constexpr (withLevels)
        run.levels->state = levels;

    hn::StoreU (shelfZ1, d, memory);
    hn::StoreU (shelfZ2, d, memory + stride);
    hn::StoreU (highPassZ1, d, memory + 2 * stride);
    hn::StoreU (highPassZ2, d, memory + 3 * stride);
    return sum;
}

static double KWeightedPowers (const KWeightingRun& run, double* HWY_RESTRICT powers, int length, double runningSum)
{
    auto sum = runningSum;

    for (int done = 0; done < length; done += framesPerPass)
    {
        const auto passLength = std::min (framesPerPass, length - done);

        if (run.numChannels <= 0)
        {
            std::fill_n (powers + done, passLength, 0.0);

            if (run.levels != nullptr)
                for (int i = 0; i < passLength; ++i)
                    advanceLaneLevels (*run.levels, run.levels->state, done + i);
            continue;
        }

        for (int group = 0; group < run.numChannels;)
        {
            const auto left = run.numChannels - group;
            const auto withLevels = group == 0 && run.levels != nullptr;
            const auto filter = [&] (auto tag)
            {
                using Tag = decltype (tag);
                const auto width = static_cast<int> (hn::Lanes (tag));
                const auto last = group + width >= run.numChannels;
                const auto first = group == 0;
                sum = withLevels
                          ? filterGroup<Tag, true> (run, group, done, passLength, first, powers + done, sum, last)
                          : filterGroup<Tag, false> (run, group, done, passLength, first, powers + done, sum, last);
                group += width;
            };

            if (left <= 2)
                filter (hn::CappedTag<double, 2>());
            else if (left <= 4)
                filter (hn::CappedTag<double, 4>());
            else
                filter (hn::ScalableTag<double>());
        }
    }

    return sum;
}

} // namespace vorlund::kernels::HWY_NAMESPACE

HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace vorlund::kernels
{

HWY_EXPORT (KWeightedPowers);

double kWeightedPowers (const KWeightingRun& run, double* powers, int length, double runningSum) noexcept
{
    return HWY_DYNAMIC_DISPATCH (KWeightedPowers) (run, powers, length, runningSum);
}

} // namespace vorlund::kernels

#endif
