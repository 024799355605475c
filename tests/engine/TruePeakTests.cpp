#include "EngineHarness.h"
#include "ParamNames.h"

#include <gtest/gtest.h>

namespace vorlund::test
{
namespace
{

TEST (TruePeak, QuarterRateSineAt45DegreesShowsTheInterSamplePeak)
{
    EngineHarness h (testRate);
    // Samples alternate +-0.5; the waveform between them peaks at 0.5 * sqrt 2.
    h.run (sine (testRate, testRate / 4.0, 0.5 * std::sqrt (2.0), M_PI / 4.0), static_cast<std::int64_t> (testRate));

    EXPECT_NEAR (h.meters.peakDb (0), -6.02f, 0.01);
    EXPECT_NEAR (h.meters.truePeakDb.load(), -3.01f, 0.1);
    EXPECT_NEAR (h.meters.truePeakHoldDb.load(), -3.01f, 0.1);
}

struct OverRule
{
    float truePeakDb;
    bool over;
};

void PrintTo (const OverRule& c, std::ostream* os) { *os << c.truePeakDb << " dBTP"; }

class OverThresholdTest : public ::testing::TestWithParam<OverRule>
{
};

TEST_P (OverThresholdTest, StrictlyAboveMinusOne)
{
    EXPECT_EQ (TruePeakDetector::isOver (GetParam().truePeakDb), GetParam().over);
}

INSTANTIATE_TEST_SUITE_P (Levels, OverThresholdTest,
                          ::testing::Values (OverRule{ -1.0f, false }, OverRule{ -1.0001f, false },
                                             OverRule{ -0.9999f, true }, OverRule{ 3.0f, true },
                                             OverRule{ -100.0f, false }),
                          [] (const auto& row) { return numberName (row.param.truePeakDb) + "dBTP"; });

// A 1 kHz tone whose level follows one value per host block.
struct BlockLevels
{
    const char* name;
    int hostBlock;
    std::vector<double> dbPerBlock;
    std::vector<int> countAfterEachBlock;
};

void PrintTo (const BlockLevels& c, std::ostream* os) { *os << c.name; }

class OverCountTest : public ::testing::TestWithParam<BlockLevels>
{
};

TEST_P (OverCountTest, CountsEachRunOfOversOnce)
{
    const auto& c = GetParam();
    EngineHarness h (testRate, 2, c.hostBlock);
    const auto tone = sine (testRate, 1000.0, 1.0);

    for (std::size_t b = 0; b < c.dbPerBlock.size(); ++b)
    {
        const auto gain = static_cast<float> (dbToGain (c.dbPerBlock[b]));
        h.processBlock ([&] (int ch, std::int64_t i) { return gain * tone (ch, i); }, c.hostBlock);
        EXPECT_EQ (h.meters.overCount.load(), c.countAfterEachBlock[b]) << "block " << b;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Runs, OverCountTest,
    ::testing::Values (
        // The filters lag by a few samples, so the first quiet block still sees the loud tail.
        BlockLevels{ "twoRuns", 2048, { -0.5, -0.5, -0.5, -2.0, -2.0, -0.5, -0.5 }, { 1, 1, 1, 1, 1, 2, 2 } },
        BlockLevels{ "neverOver", 2048, { -2.0, -1.5, -2.0 }, { 0, 0, 0 } },
        BlockLevels{ "oneLongRun", 512, { -0.5, 0.0, 1.0, -0.5, -0.5, -0.5 }, { 1, 1, 1, 1, 1, 1 } }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (TruePeak, TwoExcursionsInOneHostBlockCountOnce)
{
    EngineHarness h (testRate, 2, 4800);
    const auto tone = sine (testRate, 1000.0, 1.0);
    // Loud, quiet, loud within one block of 100 ms.
    const auto bursts = gainSegments (testRate, tone, { { 0.02, -0.5 }, { 0.05, -6.0 }, { 0.03, -0.5 } });

    h.processBlock (bursts, 4800);
    EXPECT_EQ (h.meters.overCount.load(), 1);
}

TEST (TruePeak, ResetDuringAnOverCountsTheOngoingPassageAgain)
{
    EngineHarness h (testRate, 2, 1024);
    const auto loud = sine (testRate, 1000.0, dbToGain (-0.5));

    for (int b = 0; b < 4; ++b)
        h.processBlock (loud, 1024);

    ASSERT_EQ (h.meters.overCount.load(), 1);
    const auto reading = h.meters.truePeakDb.load();

    h.meters.resetPeakHold();
    EXPECT_EQ (h.meters.truePeakHoldDb.load(), -200.0f);
    EXPECT_EQ (h.meters.overCount.load(), 0);
    EXPECT_EQ (h.meters.truePeakDb.load(), reading);

    h.processBlock (loud, 1024);
    EXPECT_EQ (h.meters.overCount.load(), 1);
    EXPECT_EQ (h.meters.truePeakHoldDb.load(), h.meters.truePeakDb.load());
    EXPECT_NEAR (h.meters.truePeakHoldDb.load(), -0.5f, 0.05);
}

TEST (TruePeak, HoldKeepsTheHighestBlockReading)
{
    EngineHarness h (testRate, 2, 1024);
    const auto tone = sine (testRate, 1000.0, 1.0);
    float highest = -200.0f;

    for (const double db : { -12.0, -3.0, -9.0, -20.0 })
    {
        const auto gain = static_cast<float> (dbToGain (db));
        h.run ([&] (int ch, std::int64_t i) { return gain * tone (ch, i); }, 4096, { .hostBlock = 1024 },
               [&] (std::int64_t) { highest = std::max (highest, h.meters.truePeakDb.load()); });
        EXPECT_EQ (h.meters.truePeakHoldDb.load(), highest);
    }

    EXPECT_NEAR (highest, -3.0f, 0.05);
}

TEST (TruePeak, MonoBusReadsItsOneChannel)
{
    const auto signal = pinkNoise (testRate, 1.0, 0.3, 21, 1);
    EngineHarness mono (testRate, 1, 512);
    EngineHarness stereo (testRate, 2, 512);
    mono.run (signal, 24000);
    stereo.run (signal, 24000);

    ASSERT_EQ (mono.engine.getTruePeakDetector().getUpsampler()->getNumChannels(), 1);
    EXPECT_EQ (mono.meters.truePeakDb.load(), stereo.meters.truePeakDb.load());
    EXPECT_EQ (mono.meters.truePeakHoldDb.load(), stereo.meters.truePeakHoldDb.load());
}

TEST (TruePeak, PrepareClearsHoldAndCounterButKeepsTheLastReading)
{
    EngineHarness h (testRate, 2, 512);
    h.run (sine (testRate, 1000.0, 1.0), 4096);
    const auto reading = h.meters.truePeakDb.load();
    ASSERT_GT (reading, -1.0f);
    ASSERT_EQ (h.meters.overCount.load(), 1);

    h.prepare (testRate, 2, 512);
    EXPECT_EQ (h.meters.truePeakHoldDb.load(), -200.0f);
    EXPECT_EQ (h.meters.overCount.load(), 0);
    EXPECT_FALSE (h.meters.overActive.load());
    EXPECT_EQ (h.meters.truePeakDb.load(), reading);
}

TEST (TruePeak, SilenceReadsTheFloor)
{
    EngineHarness h (testRate, 2, 512);
    h.run (silence(), 2048);
    EXPECT_EQ (h.meters.truePeakDb.load(), -100.0f);
    EXPECT_EQ (h.meters.truePeakHoldDb.load(), -100.0f);
}

TEST (TruePeak, BlockOfExactlyThePreparedSizeIsMeasuredInFull)
{
    // A smooth bump late in the block, still clear of the filters' lag.
    const auto lateBump = [] (int, std::int64_t i)
    {
        const auto x = static_cast<double> (i - 60) / 100.0;
        return x > 0.0 && x < 1.0 ? static_cast<float> (0.8 * std::pow (std::sin (M_PI * x), 2.0)) : 0.0f;
    };
    EngineHarness h (testRate, 2, 256);
    h.processBlock (lateBump, 256);
    EXPECT_NEAR (h.meters.truePeakDb.load(), 20.0f * std::log10 (0.8f), 0.05);
}

// Hosts other than the AU wrapper may deliver more than the prepared maximum.
TEST (TruePeak, BlockLongerThanPreparedIsMeasuredInPieces)
{
    const auto signal = [] (int ch, std::int64_t i)
    {
        // A burst near the end, different on each channel.
        const auto burst = i >= 900 && i < 960 ? (ch == 0 ? 0.8 : 0.6) : 0.01;
        return static_cast<float> (burst * std::sin (0.3 * static_cast<double> (i)));
    };

    EngineHarness whole (testRate, 2, 256);
    EngineHarness pieces (testRate, 2, 256);

    whole.processBlock (signal, 1000);
    float highestPiece = -200.0f;

    for (const int length : { 256, 256, 256, 232 })
    {
        pieces.processBlock (signal, length);
        highestPiece = std::max (highestPiece, pieces.meters.truePeakDb.load());
    }

    EXPECT_EQ (whole.meters.truePeakDb.load(), highestPiece);
    EXPECT_EQ (whole.meters.truePeakHoldDb.load(), pieces.meters.truePeakHoldDb.load());
    EXPECT_GT (whole.meters.truePeakDb.load(), -3.0f);

    // The up-sampler's memory carries on from the pieces as from whole blocks.
    whole.processBlock (signal, 200);
    pieces.processBlock (signal, 200);
    EXPECT_EQ (whole.meters.truePeakDb.load(), pieces.meters.truePeakDb.load());
}

TEST (TruePeak, UnpreparedEngineFallsBackToTheSamplePeak)
{
    MeterSnapshot meters;
    MeteringEngine engine (meters);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 10, 0.25f);
    buffer.setSample (1, 63, -0.5f);
    engine.process (buffer, {});

    EXPECT_NEAR (meters.truePeakDb.load(), -6.02f, 0.01);
    EXPECT_EQ (meters.truePeakHoldDb.load(), -200.0f);
    EXPECT_EQ (meters.overCount.load(), 0);
}

} // namespace
} // namespace vorlund::test
