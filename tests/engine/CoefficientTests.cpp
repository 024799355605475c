#include "EngineHarness.h"
#include "ParamNames.h"

#include <gtest/gtest.h>

#include <complex>

namespace vorlund::test
{
namespace
{

struct LevelCoefficientCase
{
    double sampleRate;
    double rmsCoeff;
    double peakRelease;
};

void PrintTo (const LevelCoefficientCase& c, std::ostream* os) { *os << c.sampleRate << " Hz"; }

class LevelCoefficientTest : public ::testing::TestWithParam<LevelCoefficientCase>
{
};

TEST_P (LevelCoefficientTest, AveragerAndFollowerFollowTheRate)
{
    const auto& c = GetParam();
    EngineHarness h (c.sampleRate);
    const auto& coefficients = h.engine.getLevelCoefficients();

    EXPECT_DOUBLE_EQ (coefficients.rmsCoeff, c.rmsCoeff);
    EXPECT_DOUBLE_EQ (coefficients.corrCoeff, c.rmsCoeff);
    EXPECT_DOUBLE_EQ (coefficients.peakRelease, c.peakRelease);
}

INSTANTIATE_TEST_SUITE_P (Rates, LevelCoefficientTest,
                          ::testing::Values (LevelCoefficientCase{ 48000.0, 6.944203323477893e-05, 0.9999877451731303 },
                                             LevelCoefficientCase{ 44100.0, 7.558293333764787e-05,
                                                                   0.9999866614201588 }),
                          [] (const auto& row) { return rateName (row.param.sampleRate); });

TEST (KWeightingCoefficients, MatchTheBs1770TableAt48k)
{
    EngineHarness h (48000.0);
    const auto& k = h.engine.getKWeighting();

    struct Row
    {
        const char* name;
        double actual;
        double expected;
    };

    const Row rows[] = {
        { "shelf b0", k.preFilter.b0, 1.53512485958697 },
        { "shelf b1", k.preFilter.b1, -2.69169618940638 },
        { "shelf b2", k.preFilter.b2, 1.19839281085285 },
        { "shelf a1", k.preFilter.a1, -1.69065929318241 },
        { "shelf a2", k.preFilter.a2, 0.73248077421585 },
        { "high-pass b0", k.rlbFilter.b0, 1.0 },
        { "high-pass b1", k.rlbFilter.b1, -2.0 },
        { "high-pass b2", k.rlbFilter.b2, 1.0 },
        { "high-pass a1", k.rlbFilter.a1, -1.99004745483398 },
        { "high-pass a2", k.rlbFilter.a2, 0.99007225036621 },
    };

    for (const auto& row : rows)
        EXPECT_NEAR (row.actual, row.expected, 1.0e-13) << row.name;
}

// Magnitude of the cascade at a frequency, in dB.
double responseDb (const KWeighting& k, double sampleRate, double frequency)
{
    const auto z = std::polar (1.0, 2.0 * M_PI * frequency / sampleRate);
    const auto section = [&] (const BiquadCoefficients& c)
    {
        const auto zi = 1.0 / z;
        return (c.b0 + c.b1 * zi + c.b2 * zi * zi) / (1.0 + c.a1 * zi + c.a2 * zi * zi);
    };
    return 20.0 * std::log10 (std::abs (section (k.preFilter) * section (k.rlbFilter)));
}

class KWeightingRateTest : public ::testing::TestWithParam<double>
{
};

// The pre-warped design keeps the curve of the 48 kHz reference at every rate
// across the band that matters for loudness (higher rates come a little closer
// to the analogue prototype than 48 kHz itself, hence a few hundredths of a dB).
TEST_P (KWeightingRateTest, ResponseMatchesThe48kCurve)
{
    const auto sampleRate = GetParam();
    KWeighting reference, k;
    reference.design (48000.0);
    k.design (sampleRate);

    for (const double frequency : { 20.0, 38.0, 100.0, 500.0, 997.0, 1682.0, 4000.0, 10000.0 })
        EXPECT_NEAR (responseDb (k, sampleRate, frequency), responseDb (reference, 48000.0, frequency), 0.04)
            << frequency << " Hz";

    // The shelf settles at about +4 dB; 1 kHz sits where -0.691 makes 0 LUFS read 0 dB.
    EXPECT_NEAR (responseDb (k, sampleRate, 997.0), 0.691, 0.03);
    EXPECT_NEAR (responseDb (k, sampleRate, 10000.0), 4.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P (Rates, KWeightingRateTest, ::testing::Values (44100.0, 48000.0, 88200.0, 96000.0, 192000.0),
                          [] (const auto& row) { return rateName (row.param); });

struct BlockLengthCase
{
    double sampleRate;
    int blockLength;
};

void PrintTo (const BlockLengthCase& c, std::ostream* os) { *os << c.sampleRate << " Hz"; }

class BlockLengthTest : public ::testing::TestWithParam<BlockLengthCase>
{
};

TEST_P (BlockLengthTest, HundredMillisecondsRoundedHalfAwayFromZero)
{
    const auto& c = GetParam();
    EngineHarness h (c.sampleRate);
    EXPECT_EQ (h.engine.getLoudnessBlocks().getBlockLength(), c.blockLength);
}

INSTANTIATE_TEST_SUITE_P (Rates, BlockLengthTest,
                          ::testing::Values (BlockLengthCase{ 44100.0, 4410 }, BlockLengthCase{ 48000.0, 4800 },
                                             BlockLengthCase{ 96000.0, 9600 }, BlockLengthCase{ 11025.0, 1103 },
                                             BlockLengthCase{ 5.0, 1 }),
                          [] (const auto& row) { return rateName (row.param.sampleRate); });

TEST (EngineConstruction, StartsWithPassThroughCoefficients)
{
    MeterSnapshot meters;
    MeteringEngine engine (meters);

    EXPECT_EQ (engine.getSampleRate(), 48000.0);
    EXPECT_EQ (engine.getLevelCoefficients().rmsCoeff, 0.0);
    EXPECT_EQ (engine.getLevelCoefficients().peakRelease, 0.0);
    EXPECT_EQ (engine.getKWeighting().preFilter.b0, 1.0);
    EXPECT_EQ (engine.getKWeighting().rlbFilter.a1, 0.0);
    EXPECT_EQ (engine.getLoudnessBlocks().getBlockLength(), 4800);
    EXPECT_EQ (engine.getTruePeakDetector().getUpsampler(), nullptr);
    EXPECT_EQ (engine.getLaneRouter().gain (0).getCurrentValue(), 0.0f);
}

TEST (Upsampler, IsFourTimesForTheInputChannels)
{
    for (const int channels : { 1, 2 })
    {
        EngineHarness h (48000.0, channels, 300);
        const auto* upsampler = h.engine.getTruePeakDetector().getUpsampler();
        ASSERT_NE (upsampler, nullptr);
        EXPECT_EQ (TruePeakUpsampler::factor, 4);
        EXPECT_EQ (upsampler->getNumChannels(), channels);
    }
}

} // namespace
} // namespace vorlund::test
