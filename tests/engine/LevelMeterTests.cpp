#include "EngineHarness.h"

#include <gtest/gtest.h>

namespace vorlund::test
{
namespace
{

struct SteadyCase
{
    const char* name;
    int numChannels;
    Signal signal;
    float rmsDb[2];
    float peakDb[2];
    float correlation;
};

void PrintTo (const SteadyCase& c, std::ostream* os) { *os << c.name; }

class SteadyLevelTest : public ::testing::TestWithParam<SteadyCase>
{
};

TEST_P (SteadyLevelTest, ReadsAfterAFewSeconds)
{
    const auto& c = GetParam();
    EngineHarness h (testRate, c.numChannels);
    h.run (c.signal, static_cast<std::int64_t> (4.0 * testRate));

    for (int lane = 0; lane < 2; ++lane)
    {
        EXPECT_NEAR (h.meters.rmsDb (lane), c.rmsDb[lane], 0.02) << "lane " << lane;
        EXPECT_NEAR (h.meters.peakDb (lane), c.peakDb[lane], 0.02) << "lane " << lane;
    }

    EXPECT_NEAR (h.meters.correlation(), c.correlation, 0.001);
}

Signal antiPhase (Signal signal)
{
    // Both lanes read lane 0 of the source, so lane 1 is its exact negative whatever the source
    // holds there.
    return [signal] (int c, std::int64_t i) { return c == 0 ? signal (0, i) : -signal (0, i); };
}

INSTANTIATE_TEST_SUITE_P (
    Signals, SteadyLevelTest,
    ::testing::Values (
        SteadyCase{ "fullScaleSineBothLanes", 2, sine (testRate, 997.0, 1.0), { -3.0f, -3.0f }, { 0.0f, 0.0f }, 1.0f },
        SteadyCase{ "leftEqualsMinusRight",
                    2,
                    antiPhase (sine (testRate, 997.0, 1.0)),
                    { -3.0f, -3.0f },
                    { 0.0f, 0.0f },
                    -1.0f },
        SteadyCase{
            "leftOnly", 2, leftOnly (sine (testRate, 997.0, 1.0)), { -3.0f, -100.0f }, { 0.0f, -100.0f }, 0.0f },
        SteadyCase{ "monoBus", 1, sine (testRate, 440.0, 0.5), { -9.03f, -9.03f }, { -6.02f, -6.02f }, 1.0f }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (LevelMeters, RmsRisesWithTheThreeHundredMillisecondTimeConstant)
{
    EngineHarness h (testRate);
    const auto tone = sine (testRate, 997.0, 1.0);

    struct Reading
    {
        double seconds;
        float rmsDb;
    };

    for (const auto reading : { Reading{ 0.3, -5.0f }, Reading{ 1.0, -3.17f }, Reading{ 3.0, -3.0f } })
    {
        h.run (tone, std::llround (reading.seconds * testRate) - h.position);
        EXPECT_NEAR (h.meters.rmsDb (0), reading.rmsDb, 0.05) << reading.seconds << " s";
    }
}

TEST (LevelMeters, PeakFollowerFallsFivePointOneDecibelsPerSecond)
{
    EngineHarness h (testRate);
    const auto impulse = [] (int, std::int64_t i) { return i == 0 ? 1.0f : 0.0f; };

    h.run (impulse, 1);
    EXPECT_FLOAT_EQ (h.meters.peakDb (0), 0.0f);
    EXPECT_FLOAT_EQ (h.meters.peakDb (1), 0.0f);
    // One sample barely moves the 300 ms averager.
    EXPECT_LT (h.meters.rmsDb (0), -40.0f);

    h.run (impulse, static_cast<std::int64_t> (testRate));
    EXPECT_NEAR (h.meters.peakDb (0), -5.109, 0.001);

    h.run (impulse, static_cast<std::int64_t> (testRate));
    EXPECT_NEAR (h.meters.peakDb (0), -10.218, 0.001);
}

TEST (LevelMeters, LongSilenceReachesTheFloorsExactly)
{
    EngineHarness h (testRate);
    h.run (sine (testRate, 997.0, 1.0), static_cast<std::int64_t> (testRate));
    h.run (silence(), static_cast<std::int64_t> (45.0 * testRate), { .hostBlock = 4096 });

    for (int lane = 0; lane < 2; ++lane)
    {
        EXPECT_EQ (h.meters.rmsDb (lane), -100.0f);
        EXPECT_EQ (h.meters.peakDb (lane), -100.0f);
    }

    EXPECT_EQ (h.meters.correlation(), 0.0f);
}

TEST (LevelMeters, BothLanesOfAMonoBusAgreeExactly)
{
    EngineHarness h (testRate, 1);
    h.run (pinkNoise (testRate, 2.0, 0.5, 3, 1), static_cast<std::int64_t> (2.0 * testRate));

    EXPECT_EQ (h.meters.meanSquare[0].load(), h.meters.meanSquare[1].load());
    EXPECT_EQ (h.meters.peak[0].load(), h.meters.peak[1].load());
    EXPECT_EQ (h.meters.corrLL.load(), h.meters.corrRR.load());
}

} // namespace
} // namespace vorlund::test
