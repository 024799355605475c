#include "EngineHarness.h"
#include "ParamNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace vorlund::test
{
namespace
{

constexpr float inL = 0.5f;
constexpr float inR = 0.25f;

Signal constantPair()
{
    return [] (int ch, std::int64_t) { return ch == 0 ? inL : inR; };
}

LaneControls controlsOf (Encoding encoding, bool mute0, bool mute1, bool solo0, bool solo1)
{
    LaneControls c;
    c.encoding = encoding;
    c.mute[0] = mute0;
    c.mute[1] = mute1;
    c.solo[0] = solo0;
    c.solo[1] = solo1;
    return c;
}

std::vector<float> readingsOf (const MeterSnapshot& m)
{
    return { m.rmsDb (0),
             m.rmsDb (1),
             m.peakDb (0),
             m.peakDb (1),
             m.correlation(),
             m.momentaryLufs(),
             m.shortTermLufs(),
             m.integratedLufs(),
             m.truePeakDb.load(),
             m.truePeakHoldDb.load(),
             (float) m.overCount.load() };
}

class RampTest : public ::testing::TestWithParam<double>
{
};

TEST_P (RampTest, MuteFadesTheLaneLinearlyOverTenMilliseconds)
{
    const auto rate = GetParam();
    const auto rampLength = static_cast<int> (std::floor (rate * 0.01));
    const auto muteLeft = controlsOf (Encoding::stereo, true, false, false, false);
    EngineHarness muted (rate, 2, 2048);
    EngineHarness plain (rate, 2, 2048);
    muted.processBlock (constantPair(), 2048);
    plain.processBlock (constantPair(), 2048);

    const auto& out = muted.processBlock (constantPair(), 2048, muteLeft);
    plain.processBlock (constantPair(), 2048);

    EXPECT_NEAR (out.getSample (0, 0) / inL, (rampLength - 1.0) / rampLength, 1.0e-6);

    for (int i = 0; i < rampLength; ++i)
        ASSERT_NEAR (out.getSample (0, i) / inL, 1.0 - (i + 1.0) / rampLength, 1.0e-5) << i;

    for (int i = rampLength - 1; i < 2048; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f) << i;

    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (out.getSample (1, i), inR) << i;

    // The meters measured the input, not the output.
    EXPECT_EQ (readingsOf (muted.meters), readingsOf (plain.meters));
}

INSTANTIATE_TEST_SUITE_P (Rates, RampTest, ::testing::Values (48000.0, 44100.0, 96000.0, 22050.0),
                          [] (const auto& row) { return rateName (row.param); });

TEST (LaneRouting, SwitchingBackMidRampReversesFromTheGainReached)
{
    EngineHarness h (48000.0, 2, 1024);
    h.processBlock (constantPair(), 1024);
    const auto& half = h.processBlock (constantPair(), 240, controlsOf (Encoding::stereo, true, false, false, false));
    // Float accumulation of the ramp steps leaves a few parts in a million.
    EXPECT_NEAR (half.getSample (0, 239) / inL, 0.5, 1.0e-4);

    const auto& back = h.processBlock (constantPair(), 1024);

    for (int i = 0; i < 480; ++i)
        ASSERT_NEAR (back.getSample (0, i) / inL, 0.5 + 0.5 * (i + 1.0) / 480.0, 1.0e-4) << i;

    EXPECT_EQ (back.getSample (0, 479), inL);
    EXPECT_EQ (back.getSample (0, 1023), inL);
    EXPECT_FALSE (h.engine.getLaneRouter().gain (0).isSmoothing());
}

struct RoutingCase
{
    const char* name;
    LaneControls controls;
    float outL;
    float outR;
};

void PrintTo (const RoutingCase& c, std::ostream* os) { *os << c.name; }

class SettledRoutingTest : public ::testing::TestWithParam<RoutingCase>
{
};

TEST_P (SettledRoutingTest, OutputOnceTheRampsHaveSettled)
{
    const auto& c = GetParam();
    EngineHarness h (48000.0, 2, 1024);
    h.processBlock (constantPair(), 1024, c.controls);
    const auto& out = h.processBlock (constantPair(), 1024, c.controls);

    for (int i = 0; i < 1024; ++i)
    {
        ASSERT_EQ (out.getSample (0, i), c.outL) << i;
        ASSERT_EQ (out.getSample (1, i), c.outR) << i;
    }
}

constexpr float mid = (inL + inR) * 0.5f;
constexpr float side = (inL - inR) * 0.5f;

INSTANTIATE_TEST_SUITE_P (
    Encodings, SettledRoutingTest,
    ::testing::Values (
        RoutingCase{ "stereoNothing", controlsOf (Encoding::stereo, false, false, false, false), inL, inR },
        RoutingCase{ "stereoMute0", controlsOf (Encoding::stereo, true, false, false, false), 0.0f, inR },
        RoutingCase{ "stereoMute1", controlsOf (Encoding::stereo, false, true, false, false), inL, 0.0f },
        RoutingCase{ "stereoSolo0", controlsOf (Encoding::stereo, false, false, true, false), inL, 0.0f },
        RoutingCase{ "stereoSolo1", controlsOf (Encoding::stereo, false, false, false, true), 0.0f, inR },
        RoutingCase{ "stereoBothSolos", controlsOf (Encoding::stereo, false, false, true, true), inL, inR },
        RoutingCase{ "stereoMuteWinsOverSolo", controlsOf (Encoding::stereo, true, false, true, false), 0.0f, 0.0f },
        RoutingCase{ "midSideNothing", controlsOf (Encoding::midSide, false, false, false, false), inL, inR },
        RoutingCase{ "midSideMute0IsSideOnly", controlsOf (Encoding::midSide, true, false, false, false), side, -side },
        RoutingCase{ "midSideMute1IsMidOnly", controlsOf (Encoding::midSide, false, true, false, false), mid, mid },
        RoutingCase{ "midSideSolo0", controlsOf (Encoding::midSide, false, false, true, false), mid, mid },
        RoutingCase{ "midSideSolo1", controlsOf (Encoding::midSide, false, false, false, true), side, -side },
        RoutingCase{ "midSideBothSolos", controlsOf (Encoding::midSide, false, false, true, true), inL, inR },
        RoutingCase{ "monoMute0", controlsOf (Encoding::mono, true, false, false, false), 0.0f, 0.0f },
        RoutingCase{ "monoMute1", controlsOf (Encoding::mono, false, true, false, false), inL, inR },
        RoutingCase{ "monoSolo0", controlsOf (Encoding::mono, false, false, true, false), inL, inR },
        RoutingCase{ "monoSolo1Alone", controlsOf (Encoding::mono, false, false, false, true), 0.0f, 0.0f },
        RoutingCase{ "monoBothSolos", controlsOf (Encoding::mono, false, false, true, true), inL, inR }),
    [] (const auto& row) { return std::string (row.param.name); });

struct MonoBusCase
{
    const char* name;
    LaneControls controls;
    float out;
};

void PrintTo (const MonoBusCase& c, std::ostream* os) { *os << c.name; }

class MonoBusRoutingTest : public ::testing::TestWithParam<MonoBusCase>
{
};

TEST_P (MonoBusRoutingTest, OnlyLaneZeroGainReachesTheOneChannel)
{
    const auto& c = GetParam();
    EngineHarness h (48000.0, 1, 1024);
    h.processBlock (constantPair(), 1024, c.controls);
    const auto& out = h.processBlock (constantPair(), 1024, c.controls);

    ASSERT_EQ (out.getNumChannels(), 1);

    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (out.getSample (0, i), c.out) << i;

    // Lane 1 has no channel to ramp on, so it jumps.
    EXPECT_FALSE (h.engine.getLaneRouter().gain (1).isSmoothing());
}

INSTANTIATE_TEST_SUITE_P (
    Controls, MonoBusRoutingTest,
    ::testing::Values (MonoBusCase{ "stereoMute1", controlsOf (Encoding::stereo, false, true, false, false), inL },
                       MonoBusCase{ "stereoMute0", controlsOf (Encoding::stereo, true, false, false, false), 0.0f },
                       MonoBusCase{ "midSideMute1", controlsOf (Encoding::midSide, false, true, false, false), inL },
                       MonoBusCase{ "midSideSolo1", controlsOf (Encoding::midSide, false, false, false, true), 0.0f },
                       MonoBusCase{ "monoSolo1Alone", controlsOf (Encoding::mono, false, false, false, true), 0.0f }),
    [] (const auto& row) { return std::string (row.param.name); });

struct PassThroughCase
{
    const char* name;
    Encoding encoding;
    int numChannels;
};

void PrintTo (const PassThroughCase& c, std::ostream* os) { *os << c.name; }

class PassThroughTest : public ::testing::TestWithParam<PassThroughCase>
{
};

TEST_P (PassThroughTest, NothingMutedOrSoloedLeavesTheBlockBitForBit)
{
    const auto& c = GetParam();
    EngineHarness h (48000.0, c.numChannels, 512);
    LaneControls controls;
    controls.encoding = c.encoding;

    std::mt19937 random (1);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    juce::AudioBuffer<float> input (c.numChannels, 512);

    for (int ch = 0; ch < c.numChannels; ++ch)
        for (int i = 0; i < 512; ++i)
            input.setSample (ch, i, uniform (random));

    // Values that arithmetic would not preserve.
    input.setSample (0, 7, -0.0f);
    input.setSample (0, 8, 1.0e-40f);
    input.setSample (c.numChannels - 1, 9, std::numeric_limits<float>::quiet_NaN());

    for (int block = 0; block < 3; ++block)
    {
        juce::AudioBuffer<float> buffer (input);
        h.engine.process (buffer, controls);

        for (int ch = 0; ch < c.numChannels; ++ch)
            EXPECT_EQ (std::memcmp (buffer.getReadPointer (ch), input.getReadPointer (ch), 512 * sizeof (float)), 0)
                << "channel " << ch << " block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P (Layouts, PassThroughTest,
                          ::testing::Values (PassThroughCase{ "stereo", Encoding::stereo, 2 },
                                             PassThroughCase{ "midSide", Encoding::midSide, 2 },
                                             PassThroughCase{ "mono", Encoding::mono, 2 },
                                             PassThroughCase{ "midSideOnMonoBus", Encoding::midSide, 1 }),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST (LaneRouting, EncodingChangeActsAtOnceWithoutARamp)
{
    EngineHarness h (48000.0, 2, 1024);
    const auto muteRight = controlsOf (Encoding::stereo, false, true, false, false);
    h.processBlock (constantPair(), 1024, muteRight);
    const auto& leftOnlyOut = h.processBlock (constantPair(), 1024, muteRight);
    ASSERT_EQ (leftOnlyOut.getSample (0, 1023), inL);
    ASSERT_EQ (leftOnlyOut.getSample (1, 1023), 0.0f);

    const auto& midOnly =
        h.processBlock (constantPair(), 1024, controlsOf (Encoding::midSide, false, true, false, false));
    EXPECT_EQ (midOnly.getSample (0, 0), mid);
    EXPECT_EQ (midOnly.getSample (1, 0), mid);
}

TEST (LaneRouting, EmptyBlocksMeasureNothingButFollowTheControls)
{
    EngineHarness h (48000.0, 2, 512);
    h.run (pinkNoise (48000.0, 1.0, 0.5, 4), 24000);
    const auto before = readingsOf (h.meters);
    const auto& router = h.engine.getLaneRouter();

    juce::AudioBuffer<float> noSamples (2, 0);
    h.engine.process (noSamples, controlsOf (Encoding::stereo, true, false, false, false));
    EXPECT_EQ (readingsOf (h.meters), before);
    EXPECT_EQ (router.gain (0).getTargetValue(), 0.0f);
    EXPECT_TRUE (router.gain (0).isSmoothing());

    juce::AudioBuffer<float> noChannels (0, 256);
    h.engine.process (noChannels, controlsOf (Encoding::stereo, true, true, false, false));
    EXPECT_EQ (readingsOf (h.meters), before);
    // Fewer than two channels: lane 1 jumps to its target.
    EXPECT_EQ (router.gain (1).getCurrentValue(), 0.0f);
    EXPECT_FALSE (router.gain (1).isSmoothing());
}

struct PrepareCase
{
    const char* name;
    LaneControls controls;
    float gain0;
    float gain1;
};

void PrintTo (const PrepareCase& c, std::ostream* os) { *os << c.name; }

class PrepareTest : public ::testing::TestWithParam<PrepareCase>
{
protected:
    static void expectGainsStandAt (const LaneRouter& router, float gain0, float gain1)
    {
        EXPECT_EQ (router.gain (0).getCurrentValue(), gain0);
        EXPECT_EQ (router.gain (1).getCurrentValue(), gain1);
        EXPECT_FALSE (router.gain (0).isSmoothing());
        EXPECT_FALSE (router.gain (1).isSmoothing());
    }
};

// Hosts prepare again on transport start, rate changes and offline bounces:
// whatever the lanes did before, a lane muted now is silent from the first
// sample, and the rest plays untouched.
TEST_P (PrepareTest, GainsStartWhereTheControlsPutThemWithoutARamp)
{
    const auto& c = GetParam();
    EngineHarness h (48000.0, 2, 512);
    h.processBlock (constantPair(), 512, controlsOf (Encoding::stereo, true, false, false, true));
    h.processBlock (constantPair(), 100);

    h.prepare (44100.0, 2, 512, c.controls);
    expectGainsStandAt (h.engine.getLaneRouter(), c.gain0, c.gain1);

    const auto& out = h.processBlock (constantPair(), 512, c.controls);
    EngineHarness settled (44100.0, 2, 512);
    settled.processBlock (constantPair(), 512, c.controls);
    const auto& expected = settled.processBlock (constantPair(), 512, c.controls);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (out.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

INSTANTIATE_TEST_SUITE_P (
    Controls, PrepareTest,
    ::testing::Values (
        PrepareCase{ "nothing", controlsOf (Encoding::stereo, false, false, false, false), 1.0f, 1.0f },
        PrepareCase{ "stereoMute0", controlsOf (Encoding::stereo, true, false, false, false), 0.0f, 1.0f },
        PrepareCase{ "stereoMute1", controlsOf (Encoding::stereo, false, true, false, false), 1.0f, 0.0f },
        PrepareCase{ "stereoSolo1", controlsOf (Encoding::stereo, false, false, false, true), 0.0f, 1.0f },
        PrepareCase{ "midSideMute1", controlsOf (Encoding::midSide, false, true, false, false), 1.0f, 0.0f },
        PrepareCase{ "monoMute0", controlsOf (Encoding::mono, true, false, false, false), 0.0f, 0.0f },
        PrepareCase{ "monoSolo1Alone", controlsOf (Encoding::mono, false, false, false, true), 0.0f, 0.0f },
        PrepareCase{ "bothMuted", controlsOf (Encoding::stereo, true, true, false, false), 0.0f, 0.0f }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (LaneRouting, FirstBlockAfterPrepareTakesItsControlsAtOnce)
{
    // As when a host sends the session's parameter values with the first block.
    EngineHarness h (48000.0, 2, 512);
    h.processBlock (constantPair(), 512);
    h.prepare (48000.0, 2, 512);

    const auto& first = h.processBlock (constantPair(), 512, controlsOf (Encoding::stereo, true, false, false, false));
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (first.getSample (0, i), 0.0f) << i;
        ASSERT_EQ (first.getSample (1, i), inR) << i;
    }

    // Later switches ramp again.
    const auto& second = h.processBlock (constantPair(), 240);
    EXPECT_NEAR (second.getSample (0, 0), inL / 480.0f, 1.0e-6);
    EXPECT_TRUE (h.engine.getLaneRouter().gain (0).isSmoothing());
}

} // namespace
} // namespace vorlund::test
