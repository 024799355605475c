#include "ParamNames.h"
#include "ReferenceMeter.h"
#include "SignalGenerators.h"

#include "measuring/FineLoudnessMaxima.h"
#include "measuring/LoudnessRange.h"
#include <engine/LoudnessBlocks.h>

#include <gtest/gtest.h>

#include <vector>

namespace vorlund::analyzer
{
namespace
{

struct RangeCase
{
    const char* name;
    std::vector<double> readings;
    double expectedLu;
};

void PrintTo (const RangeCase& c, std::ostream* os) { *os << c.name; }

using vorlund::test::minusInf;

std::vector<double> repeated (std::initializer_list<std::pair<double, int>> runs)
{
    std::vector<double> out;
    for (const auto& [level, count] : runs)
        out.insert (out.end(), static_cast<size_t> (count), level);
    return out;
}

class LoudnessRangeOfReadings : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P (LoudnessRangeOfReadings, SpreadBetweenTheGatedPercentiles)
{
    EXPECT_NEAR (loudnessRange (GetParam().readings), GetParam().expectedLu, 1.0e-9);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, LoudnessRangeOfReadings,
    ::testing::Values (RangeCase{ "Nothing", {}, 0.0 }, RangeCase{ "Constant", repeated ({ { -23.0, 50 } }), 0.0 },
                       // Eleven evenly spaced readings: the 10th percentile is the 2nd
                       // (index round(10 * 0.1) = 1), the 95th the 11th (round(9.5) = 10).
                       RangeCase{ "Percentiles", { -30, -29, -28, -27, -26, -25, -24, -23, -22, -21, -20 }, 9.0 },
                       RangeCase{ "TwoPlateaus", repeated ({ { -20.0, 100 }, { -30.0, 100 } }), 10.0 },
                       // Below -70 LUFS fails the absolute gate, so silence adds no range.
                       RangeCase{ "SilenceIgnored",
                                  repeated ({ { -20.0, 50 }, { -75.0, 50 }, { minusInf, 50 }, { -24.0, 50 } }), 4.0 },
                       // The power mean of the passing readings is about -23 LUFS; 20 LU
                       // below it, the -45 LUFS readings fail the relative gate.
                       RangeCase{ "RelativeGate", repeated ({ { -20.0, 50 }, { -26.0, 50 }, { -45.0, 40 } }), 6.0 },
                       RangeCase{ "AllBelowAbsoluteGate", repeated ({ { -71.0, 10 }, { -90.0, 10 } }), 0.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// libebur128 computes its loudness range internally from its own short-term
// windows; fed the readings it takes, the range must come out the same.
TEST (LoudnessRange, AgreesWithLibebur128ForSteppedNoise)
{
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> programme (2, static_cast<int> (rate * 40));
    juce::Random random (5);
    for (int i = 0; i < programme.getNumSamples(); ++i)
    {
        const double level = i < rate * 10 ? 0.03 : i < rate * 25 ? 0.2 : 0.01;
        for (int c = 0; c < 2; ++c)
            programme.setSample (c, i, static_cast<float> (level * (random.nextDouble() * 2.0 - 1.0)));
    }

    // libebur128 takes a short-term reading every second from 3 s on.
    const auto reference = test::measureWithLibebur128 (programme, rate, 4800);
    std::vector<double> readings;
    for (size_t i = 0; i < reference.shortTermOnBlocks.size(); i += 10)
        readings.push_back (reference.shortTermOnBlocks[i]);
    ASSERT_EQ (readings.size(), 38u);
    EXPECT_NEAR (loudnessRange (readings), reference.loudnessRangeLu, 0.01);
}

struct HopCase
{
    double sampleRate;
    int expectedHop;
};

class FineHop : public ::testing::TestWithParam<HopCase>
{
};

// The hop divides the block, so every fine window is as long as the engine's.
TEST_P (FineHop, DividesTheBlockAndStaysWithin10ms)
{
    const int block = LoudnessBlocks::blockLengthFor (GetParam().sampleRate);
    const int hop = fineHopLength (block);
    EXPECT_EQ (hop, GetParam().expectedHop);
    EXPECT_EQ (block % hop, 0);
    EXPECT_LE (hop, block / 10);
}

INSTANTIATE_TEST_SUITE_P (Rates, FineHop,
                          ::testing::Values (HopCase{ 48000.0, 480 }, HopCase{ 44100.0, 441 }, HopCase{ 96000.0, 960 },
                                             HopCase{ 22050.0, 147 }, HopCase{ 11025.0, 1 }, HopCase{ 8000.0, 80 }),
                          [] (const auto& row) { return test::rateName (row.param.sampleRate); });

} // namespace
} // namespace vorlund::analyzer
