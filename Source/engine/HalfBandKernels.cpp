// Compiled once per vector target: foreach_target.h includes this file again
// for each, and HWY_DYNAMIC_DISPATCH picks the best the processor runs.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/HalfBandKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "engine/HalfBandKernels.h"
#include "engine/Levels.h"

#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();

namespace vorlund::kernels::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

using Floats = hn::ScalableTag<float>;
using Vector = hn::Vec<Floats>;

// The even sums of `count` vectors of outputs starting at output t. The
// taps run outermost and each output's sum adds them in the same order as the
// scalar code, so a target without fused multiply-add rounds exactly as it.
template <std::size_t count>
HWY_INLINE void evenSums (const HalfBandRun& run, std::size_t t, Vector (&sums)[count])
{
    const Floats d;
    const auto lanes = hn::Lanes (d);
    const auto* older = run.windows + t;
    const auto* newer = run.windows + run.historyLength + t;

    for (auto& sum : sums)
        sum = hn::Zero (d);

    for (int j = 0; j < run.numPairs; ++j)
    {
        const auto tap = hn::Set (d, run.pairTaps[j]);

        for (std::size_t k = 0; k < count; ++k)
        {
            const auto pair = hn::Add (hn::LoadU (d, older + j + k * lanes), hn::LoadU (d, newer - j + k * lanes));
            sums[k] = hn::MulAdd (pair, tap, sums[k]);
        }
    }
}

HWY_INLINE Vector oddOutputs (const HalfBandRun& run, std::size_t t)
{
    const Floats d;
    const auto* centre = run.windows + (run.historyLength + 1) / 2;
    return hn::Mul (hn::LoadU (d, centre + t), hn::Set (d, run.centreTap));
}

// A NaN compares false and leaves the running peak as it was.
HWY_INLINE Vector keepLouder (Vector peak, Vector outputs)
{
    const auto magnitude = hn::Abs (outputs);
    return hn::IfThenElse (hn::Gt (magnitude, peak), magnitude, peak);
}

// Runs `emit (t, evenSums, oddOutputs)` for every whole vector of outputs
// from t on, `count` vectors at a time while they fit, and returns where the
// whole vectors end. Several independent sums hide the latency of the
// multiply-adds; eight fit in the registers of every target.
template <std::size_t count, class Emit>
HWY_INLINE std::size_t sumWholeVectors (const HalfBandRun& run, std::size_t t, std::size_t total, const Emit& emit)
{
    const auto lanes = hn::Lanes (Floats());

    for (; t + count * lanes <= total; t += count * lanes)
    {
        Vector sums[count];
        evenSums (run, t, sums);

        for (std::size_t k = 0; k < count; ++k)
            emit (t + k * lanes, sums[k], oddOutputs (run, t + k * lanes));
    }

    return t;
}

template <class Emit>
HWY_INLINE std::size_t sumAllWholeVectors (const HalfBandRun& run, std::size_t total, const Emit& emit)
{
    auto t = sumWholeVectors<8> (run, 0, total, emit);
    t = sumWholeVectors<4> (run, t, total, emit);
    t = sumWholeVectors<2> (run, t, total, emit);
    return sumWholeVectors<1> (run, t, total, emit);
}

static void HalfBandOutputs (const HalfBandRun& run, float* HWY_RESTRICT output, int numOutputs)
{
    const Floats d;
    const auto total = static_cast<std::size_t> (numOutputs);
    const auto t = sumAllWholeVectors (run, total,
                                       [d, output] (std::size_t at, Vector even, Vector odd)
                                       { hn::StoreInterleaved2 (even, odd, d, output + 2 * at); });

    if (t < total)
    {
        // The last, partial vector: its lanes past the run are not outputs.
        Vector sums[1];
        evenSums (run, t, sums);
        HWY_ALIGN float pairs[2 * HWY_MAX_BYTES / sizeof (float)];
        hn::StoreInterleaved2 (sums[0], oddOutputs (run, t), d, pairs);

        for (std::size_t i = 0; i < 2 * (total - t); ++i)
            output[2 * t + i] = pairs[i];
    }
}

static float HalfBandPeak (const HalfBandRun& run, int numOutputs, float peak)
{
    const Floats d;
    const auto lanes = hn::Lanes (d);
    const auto total = static_cast<std::size_t> (numOutputs);
    auto peaks = hn::Zero (d);
    const auto t = sumAllWholeVectors (run, total,
                                       [&peaks] (std::size_t, Vector even, Vector odd)
                                       { peaks = keepLouder (keepLouder (peaks, even), odd); });

    if (t < total)
    {
        Vector sums[1];
        evenSums (run, t, sums);
        const auto inRun = hn::FirstN (d, total - t);
        peaks = keepLouder (peaks, hn::IfThenElseZero (inRun, sums[0]));
        peaks = keepLouder (peaks, hn::IfThenElseZero (inRun, oddOutputs (run, t)));
    }

    HWY_ALIGN float lanePeaks[HWY_MAX_BYTES / sizeof (float)];
    hn::Store (peaks, d, lanePeaks);

    for (std::size_t i = 0; i < lanes; ++i)
        peak = lanePeaks[i] > peak ? lanePeaks[i] : peak;

    return peak;
}

static void CopyZeroingNonFinite (const float* HWY_RESTRICT source, float* HWY_RESTRICT destination, int numSamples)
{
    const Floats d;
    const hn::RebindToUnsigned<Floats> bits;
    const auto lanes = hn::Lanes (d);
    const auto total = static_cast<std::size_t> (numSamples);
    const auto exponent = hn::Set (bits, 0x7f800000u);
    std::size_t i = 0;

    // Tests the exponent bits, as isFiniteSample does, so that the check
    // holds whatever the floating-point flags.
    for (; i + lanes <= total; i += lanes)
    {
        const auto samples = hn::LoadU (d, source + i);
        const auto nonFinite = hn::Eq (hn::And (hn::BitCast (bits, samples), exponent), exponent);
        hn::StoreU (hn::IfThenZeroElse (hn::RebindMask (d, nonFinite), samples), d, destination + i);
    }

    for (; i < total; ++i)
    {
        destination[i] = isFiniteSample (source[i]) ? source[i] : 0.0f;
    }
}

// The target this copy of the kernels was compiled for: what dispatch picked.
static std::int64_t KernelTarget() { return HWY_TARGET; }

} // namespace vorlund::kernels::HWY_NAMESPACE

HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace vorlund::kernels
{

HWY_EXPORT (HalfBandOutputs);
HWY_EXPORT (HalfBandPeak);
HWY_EXPORT (CopyZeroingNonFinite);
HWY_EXPORT (KernelTarget);

void halfBandOutputs (const HalfBandRun& run, float* output, int numOutputs) noexcept
{
    HWY_DYNAMIC_DISPATCH (HalfBandOutputs) (run, output, numOutputs);
}

float halfBandPeak (const HalfBandRun& run, int numOutputs, float peak) noexcept
{
    return HWY_DYNAMIC_DISPATCH (HalfBandPeak) (run, numOutputs, peak);
}

void copyZeroingNonFinite (const float* source, float* destination, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (CopyZeroingNonFinite) (source, destination, numSamples);
}

std::int64_t dispatchedTarget() noexcept { return HWY_DYNAMIC_DISPATCH (KernelTarget)(); }

} // namespace vorlund::kernels

#endif
