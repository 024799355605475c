#include "EngineHarness.h"

#include <gtest/gtest.h>

namespace vorlund::test
{
namespace
{

void expectFloors (const MeterSnapshot& m)
{
    for (int lane = 0; lane < 2; ++lane)
    {
        EXPECT_EQ (m.rmsDb (lane), -100.0f) << lane;
        EXPECT_EQ (m.peakDb (lane), -100.0f) << lane;
    }

    EXPECT_EQ (m.correlation(), 0.0f);
    EXPECT_EQ (m.momentaryLufs(), -100.0f);
    EXPECT_EQ (m.shortTermLufs(), -100.0f);
    EXPECT_EQ (m.integratedLufs(), -100.0f);
    EXPECT_EQ (m.truePeakHoldDb.load(), -200.0f);
    EXPECT_EQ (m.overCount.load(), 0);
}

TEST (EngineLifecycle, UnpreparedSnapshotReadsItsFloors)
{
    MeterSnapshot meters;
    MeteringEngine engine (meters);

    expectFloors (meters);
    EXPECT_EQ (meters.truePeakDb.load(), -100.0f);
    EXPECT_TRUE (meters.momentaryBlocks.empty());
    EXPECT_TRUE (meters.gateHistory.empty());
}

TEST (EngineLifecycle, UnpreparedEngineClosesNoBlock)
{
    MeterSnapshot meters;
    MeteringEngine engine (meters);
    juce::AudioBuffer<float> buffer (2, 6000);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 6000; ++i)
            buffer.setSample (ch, i, 0.5f);

    engine.process (buffer, {});
    EXPECT_EQ (meters.momentaryFill.load(), 0);
    EXPECT_EQ (meters.momentaryLufs(), -100.0f);
    EXPECT_EQ (meters.integratedLufs(), -100.0f);
}

TEST (EngineLifecycle, PrepareReturnsEveryReadingButTheLastTruePeakToItsFloor)
{
    EngineHarness h (48000.0, 2, 512);
    h.run (sine (48000.0, 997.0, 0.9), 5 * 48000);
    ASSERT_GT (h.meters.integratedLufs(), -10.0f);
    const auto lastTruePeak = h.meters.truePeakDb.load();

    h.prepare (48000.0, 2, 512);
    expectFloors (h.meters);
    EXPECT_EQ (h.meters.truePeakDb.load(), lastTruePeak);
    EXPECT_EQ (h.meters.momentaryFill.load(), 0);
    EXPECT_EQ (h.meters.shortTermFill.load(), 0);
    EXPECT_EQ (h.meters.gateHistoryCount.load(), 0);
    EXPECT_EQ (h.engine.getLoudnessBlocks().getBlockSamples(), 0);

    for (const auto entry : h.meters.momentaryBlocks)
        EXPECT_EQ (entry, 0.0);
}

TEST (EngineLifecycle, SecondPrepareFollowsTheNewRateWithoutMovingStorage)
{
    EngineHarness h (48000.0, 2, 512);
    h.run (pinkNoise (48000.0, 2.0, 0.5, 8), 2 * 48000);

    const auto* momentary = h.meters.momentaryBlocks.data();
    const auto* shortTerm = h.meters.shortTermBlocks.data();
    const auto* history = h.meters.gateHistory.data();
    ASSERT_EQ (h.meters.momentaryBlocks.size(), 4u);
    ASSERT_EQ (h.meters.shortTermBlocks.size(), 30u);
    ASSERT_EQ (h.meters.gateHistory.size(), 36000u);

    h.prepare (44100.0, 1, 1024);
    EXPECT_EQ (h.meters.momentaryBlocks.data(), momentary);
    EXPECT_EQ (h.meters.shortTermBlocks.data(), shortTerm);
    EXPECT_EQ (h.meters.gateHistory.data(), history);
    expectFloors (h.meters);

    KWeighting expected;
    expected.design (44100.0);
    EXPECT_EQ (h.engine.getSampleRate(), 44100.0);
    EXPECT_EQ (h.engine.getKWeighting().preFilter.b0, expected.preFilter.b0);
    EXPECT_EQ (h.engine.getKWeighting().rlbFilter.a2, expected.rlbFilter.a2);
    EXPECT_EQ (h.engine.getLevelCoefficients().rmsCoeff, LevelCoefficients::forSampleRate (44100.0).rmsCoeff);
    EXPECT_EQ (h.engine.getLoudnessBlocks().getBlockLength(), 4410);
    EXPECT_EQ (h.engine.getTruePeakDetector().getUpsampler()->getNumChannels(), 1);

    // And it measures at the new rate.
    h.run (sine (44100.0, 997.0, dbToGain (-20.0)), 3 * 44100, { .hostBlock = 1024 });
    EXPECT_NEAR (h.meters.shortTermLufs(), -20.0f, 0.05);
}

TEST (EngineLifecycle, AStereoBlockAdvancesEveryMeterByItsLength)
{
    EngineHarness h (48000.0, 2, 512);
    const auto dc = [] (int ch, std::int64_t) { return ch == 0 ? 0.5f : -0.25f; };
    h.processBlock (dc, 512);

    const auto c = h.engine.getLevelCoefficients();
    const auto settled = 1.0 - std::pow (1.0 - c.rmsCoeff, 512.0);
    EXPECT_NEAR (h.meters.meanSquare[0].load(), 0.25 * settled, 1.0e-12);
    EXPECT_NEAR (h.meters.meanSquare[1].load(), 0.0625 * settled, 1.0e-12);
    EXPECT_NEAR (h.meters.corrLR.load(), -0.125 * settled, 1.0e-12);
    // An equal sample is not greater and decays; the next one is greater again.
    EXPECT_EQ (h.meters.peak[0].load(), 0.5 * c.peakRelease);
    EXPECT_EQ (h.meters.peak[1].load(), 0.25 * c.peakRelease);
    EXPECT_EQ (h.engine.getLoudnessBlocks().getBlockSamples(), 512);
    EXPECT_NEAR (h.meters.correlation(), -1.0f, 1.0e-6);
}

} // namespace
} // namespace vorlund::test
