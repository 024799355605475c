// Every vector target this processor runs against the scalar code, on the
// same programmes in the same blocks: the up-sampled samples agree exactly on
// a target without fused multiply-add and to float rounding on one with it
// (it rounds once where the scalar code rounds twice), the block readings
// within 0.01 dB, and each target's peak without the samples is exactly the
// peak of the samples it writes.
#include "EveryTarget.h"
#include "TestSignals.h"

#include "engine/Levels.h"
#include "engine/SimdTargets.h"
#include "engine/TruePeakDetector.h"
#include "engine/TruePeakUpsampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlund::test::targets
{
namespace
{

constexpr double rate = 48000.0;
constexpr int programmeLength = 9000;

const Programme programmes[] = {
    { "noise", whiteNoise (rate, 0.3, 0.7, 3, 2) },
    { "sineNearHalfRate", sine (rate, rate / 2.0 - 700.0, 0.9, 0.3) },
    { "clippedPink", clippedPinkNoise (rate, 0.3, 4.0, 17, 2) },
    { "impulses", impulses (331, 7) },
    { "denormalsAndNonFinite", denormalsAndNonFinite() },
    { "nearTheFloatLimit", nearTheFloatLimit() },
};

struct Measured
{
    std::vector<float> samples;      // both channels up-sampled, one after the other per block
    std::vector<float> readingsDb;   // the detector's true peak per block
    std::vector<float> fusedPeaks;   // processToPeak per block and channel
    std::vector<float> writtenPeaks; // the largest magnitude process() wrote, likewise
};

Measured measure (const Signal& signal, int numChannels, int blockSize)
{
    TruePeakUpsampler upsampler, fused;
    upsampler.prepare (numChannels);
    fused.prepare (numChannels);
    TruePeakDetector detector;
    detector.prepare (numChannels, blockSize);
    MeterSnapshot meters;
    detector.reset (meters);

    juce::AudioBuffer<float> input (numChannels, blockSize);
    std::vector<float> finite (static_cast<std::size_t> (blockSize));
    std::vector<float> up (static_cast<std::size_t> (TruePeakUpsampler::factor * blockSize));
    Measured measured;

    for (int start = 0; start < programmeLength; start += blockSize)
    {
        const auto length = std::min (blockSize, programmeLength - start);
        fillBlock (input, signal, start, length);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            for (int i = 0; i < length; ++i)
            {
                const auto sample = input.getSample (channel, i);
                finite[static_cast<std::size_t> (i)] = isFiniteSample (sample) ? sample : 0.0f;
            }

            upsampler.process (channel, finite.data(), up.data(), length);
            float written = 0.0f;

            for (int i = 0; i < TruePeakUpsampler::factor * length; ++i)
            {
                const auto sample = up[static_cast<std::size_t> (i)];
                measured.samples.push_back (sample);
                written = std::abs (sample) > written ? std::abs (sample) : written;
            }

            measured.writtenPeaks.push_back (written);
            measured.fusedPeaks.push_back (fused.processToPeak (channel, finite.data(), length, 0.0f));
        }

        const juce::AudioBuffer<float> block (input.getArrayOfWritePointers(), numChannels, length);
        detector.measure (block, meters);
        measured.readingsDb.push_back (meters.truePeakDb.load());
    }

    return measured;
}

// Equal, or both NaN, or within `tolerance` of each other relative to the larger.
bool agrees (float a, float b, float tolerance)
{
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b);
    if (std::isinf (a) || std::isinf (b))
        return std::isinf (a) && std::isinf (b) && std::signbit (a) == std::signbit (b);
    return std::abs (a - b) <= tolerance * std::max ({ 1.0f, std::abs (a), std::abs (b) });
}

class SimdTargetAgreement : public EveryTargetCase
{
};

TEST_P (SimdTargetAgreement, EveryTargetMatchesTheScalarCode)
{
    const auto& [programme, channels, block] = GetParam();
    const auto targets = simd::availableTargets();
    ASSERT_GE (targets.size(), 2u) << "no vector target besides the scalar one";

    simd::forceTarget (targets.back());
    ASSERT_EQ (simd::currentTarget(), targets.back());
    const auto scalar = measure (programme.signal, channels, block);

    for (const auto target : targets)
    {
        SCOPED_TRACE (simd::targetName (target));
        simd::forceTarget (target);
        ASSERT_EQ (simd::currentTarget(), target);
        const auto vector = measure (programme.signal, channels, block);

        ASSERT_EQ (vector.samples.size(), scalar.samples.size());
        std::size_t worst = 0;
        int disagreeing = 0;

        // Without fused multiply-adds the same sums in the same order give
        // the same bits.
        const auto tolerance = simd::roundsAsScalarCode (target) ? 0.0f : 1.0e-5f;

        for (std::size_t i = 0; i < scalar.samples.size(); ++i)
            if (!agrees (vector.samples[i], scalar.samples[i], tolerance))
            {
                if (disagreeing++ == 0)
                    worst = i;
            }

        EXPECT_EQ (disagreeing, 0) << "first at sample " << worst << ": " << vector.samples[worst] << " against "
                                   << scalar.samples[worst];

        ASSERT_EQ (vector.readingsDb.size(), scalar.readingsDb.size());
        for (std::size_t b = 0; b < scalar.readingsDb.size(); ++b)
            ASSERT_NEAR (vector.readingsDb[b], scalar.readingsDb[b], 0.01) << "block " << b;

        EXPECT_EQ (vector.fusedPeaks, vector.writtenPeaks);
    }
}

std::string caseName (const ::testing::TestParamInfo<SimdTargetAgreement::ParamType>& info)
{
    const auto& [programme, channels, block] = info.param;
    return std::string (programme.name) + (channels == 1 ? "_mono" : "_stereo") + "_block" + std::to_string (block);
}

// Blocks of one sample, of a partial vector, of a full run and longer than one.
INSTANTIATE_TEST_SUITE_P (Programmes, SimdTargetAgreement,
                          ::testing::Combine (::testing::ValuesIn (programmes), ::testing::Values (1, 2),
                                              ::testing::Values (1, 37, 512, 4096)),
                          caseName);

} // namespace
} // namespace vorlund::test::targets
