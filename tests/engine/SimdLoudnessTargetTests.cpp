// The measuring core's loudness pass (the K-weighting kernel with the lanes'
// level meters in it) on every vector target this processor runs, against a
// plain scalar reference written from KWeighting::runSection and
// advanceLevels: the kernel file is compiled without fused multiply-adds and
// every lane repeats the scalar operations in their order, so each frame's
// power, each block's power and the level meters' state agree bit for bit on
// every target, for 1 to 12 channels, one or many vectors of them, in blocks
// of odd lengths, a NaN or infinite sample measured as silence.
#include "EveryTarget.h"
#include "TestSignals.h"

#include "engine/Levels.h"
#include "engine/MeasuringCore.h"
#include "engine/SimdTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace vorlund::test::loudnessTargets
{
namespace
{

constexpr double rate = 48000.0;
constexpr int programmeLength = 3 * 4800 + 1234;

const Programme programmes[] = {
    { "noise", whiteNoise (rate, 0.4, 0.7, 5, 12) },
    { "clippedPink", clippedPinkNoise (rate, 0.4, 4.0, 23, 12) },
    { "impulses", impulses (997, 13) },
    { "denormalsAndNonFinite", denormalsAndNonFinite() },
    { "nearTheFloatLimit", nearTheFloatLimit() },
};

// Mono at weight 2 as the plug-in measures it, stereo, 5.1 and 7.1.4 with
// their LFE left out: one channel, one vector, and several with a part.
std::vector<double> weightsFor (int numChannels)
{
    switch (numChannels)
    {
        case 1:
            return { 2.0 };
        case 2:
            return { 1.0, 1.0 };
        case 6:
            return { 1.0, 1.0, 1.0, 0.0, 1.41, 1.41 };
        default:
        {
            std::vector<double> weights (static_cast<std::size_t> (numChannels), 1.0);
            weights[3] = 0.0;
            std::fill (weights.begin() + 4, weights.begin() + 8, 1.41);
            return weights;
        }
    }
}

struct Recorder : LoudnessBlockObserver
{
    std::vector<double> frames, blocks;
    void loudnessBlockClosed (double power) noexcept override { blocks.push_back (power); }
    void framePowersMeasured (const double* powers, int numFrames) noexcept override
    {
        frames.insert (frames.end(), powers, powers + numFrames);
    }
};

struct Measured
{
    std::vector<double> frames, blocks, levels;
};

double finiteOrSilence (float sample) { return isFiniteSample (sample) ? sample : 0.0f; }

std::vector<double> levelValues (const LevelState& s)
{
    return { s.meanSquare[0], s.meanSquare[1], s.peak[0], s.peak[1], s.corrLR, s.corrLL, s.corrRR };
}

Measured measureWithCore (const Signal& signal, int numChannels, int blockSize)
{
    const auto weights = weightsFor (numChannels);
    MeterSnapshot meters;
    MeasuringCore core;
    core.prepare (rate, weights, blockSize, meters);
    Recorder recorder;
    core.setObserver (&recorder);
    juce::AudioBuffer<float> input (numChannels, blockSize);
    LaneLevelsPass levels{ nullptr, nullptr, LevelCoefficients::forSampleRate (rate), {} };
    Measured measured;

    for (int start = 0; start < programmeLength; start += blockSize)
    {
        const auto length = std::min (blockSize, programmeLength - start);
        fillBlock (input, signal, start, length);

        levels.left = input.getReadPointer (0);
        levels.right = input.getReadPointer (std::min (1, numChannels - 1));
        core.measure (input.getArrayOfReadPointers(), length, meters, &levels);
        const auto values = levelValues (levels.state);
        measured.levels.insert (measured.levels.end(), values.begin(), values.end());
    }

    measured.frames = recorder.frames;
    measured.blocks = recorder.blocks;
    return measured;
}

// The same sums, one channel and one sample at a time.
Measured measureWithReference (const Signal& signal, int numChannels, int blockSize)
{
    const auto weights = weightsFor (numChannels);
    KWeighting k;
    k.design (rate);
    std::vector<KWeighting::State> memory (static_cast<std::size_t> (numChannels));
    const auto coefficients = LevelCoefficients::forSampleRate (rate);
    LevelState levels;
    Measured measured;
    double blockSum = 0.0;
    int blockFrames = 0;

    for (int i = 0; i < programmeLength; ++i)
    {
        double power = 0.0;
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto c = static_cast<std::size_t> (channel);
            if (!(weights[c] > 0.0))
                continue;
            auto& z = memory[c];
            const auto y = KWeighting::runSection (
                k.rlbFilter, z[2], z[3],
                KWeighting::runSection (k.preFilter, z[0], z[1], finiteOrSilence (signal (channel, i))));
            power += weights[c] * y * y;
        }

        measured.frames.push_back (power);
        blockSum += power;
        if (++blockFrames == 4800)
        {
            measured.blocks.push_back (blockSum / blockFrames);
            blockSum = 0.0;
            blockFrames = 0;
        }

        advanceLevels (coefficients, levels, finiteOrSilence (signal (0, i)),
                       finiteOrSilence (signal (std::min (1, numChannels - 1), i)));
        if ((i + 1) % blockSize == 0 || i + 1 == programmeLength)
        {
            const auto values = levelValues (levels);
            measured.levels.insert (measured.levels.end(), values.begin(), values.end());
        }
    }

    return measured;
}

class LoudnessPassOnEveryTarget : public EveryTargetCase
{
};

TEST_P (LoudnessPassOnEveryTarget, GivesTheScalarSumsBitForBit)
{
    const auto& [programme, channels, block] = GetParam();
    const auto reference = measureWithReference (programme.signal, channels, block);
    ASSERT_EQ (reference.blocks.size(), 3u);
    const auto targets = simd::availableTargets();
    ASSERT_GE (targets.size(), 2u) << "no vector target besides the scalar one";

    for (const auto target : targets)
    {
        SCOPED_TRACE (simd::targetName (target));
        simd::forceTarget (target);
        ASSERT_EQ (simd::currentTarget(), target);
        const auto measured = measureWithCore (programme.signal, channels, block);

        ASSERT_EQ (measured.frames.size(), reference.frames.size());
        const auto firstDifferent =
            std::mismatch (measured.frames.begin(), measured.frames.end(), reference.frames.begin()).first;
        EXPECT_TRUE (firstDifferent == measured.frames.end())
            << "first at frame " << (firstDifferent - measured.frames.begin()) << ": " << *firstDifferent;
        EXPECT_EQ (measured.blocks, reference.blocks);
        EXPECT_EQ (measured.levels, reference.levels);
    }
}

std::string caseName (const ::testing::TestParamInfo<LoudnessPassOnEveryTarget::ParamType>& info)
{
    const auto& [programme, channels, block] = info.param;
    return std::string (programme.name) + "_" + std::to_string (channels) + "ch_block" + std::to_string (block);
}

// Blocks of one frame, shorter than a pass, longer than one, longer than a
// 100 ms block.
INSTANTIATE_TEST_SUITE_P (Programmes, LoudnessPassOnEveryTarget,
                          ::testing::Combine (::testing::ValuesIn (programmes), ::testing::Values (1, 2, 6, 12),
                                              ::testing::Values (1, 37, 509, 4801)),
                          caseName);

} // namespace
} // namespace vorlund::test::loudnessTargets
