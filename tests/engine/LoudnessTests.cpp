/*
 * Plays tones, noise and silence through an EngineHarness and checks the loudness side of the
 * engine at three depths: the LUFS readings, the 100 ms block powers and the power of each frame.
 * A BlockRecorder has to be set as the engine's observer before any audio runs, since its vectors
 * then serve as the record that the meters' rings and gate history are compared with. Where exact
 * powers matter, a separate KWeighting filter starting from a zero state supplies the expected
 * values. Successive run and processBlock calls on one harness add up, so the expected counts
 * follow from the total number of samples fed so far.
 */
#include "EngineHarness.h"
#include "engine/Levels.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

namespace vorlund::test
{
namespace
{

// One 100 ms block at testRate. The literal remainders further down, such as 320 and 128, are
// worked out from it.
constexpr int blockLength = 4800;

// Collects the 100 ms block powers as the engine closes them, and the frame powers.
struct BlockRecorder : LoudnessBlockObserver
{
    void loudnessBlockClosed (double power) noexcept override { powers.push_back (power); }
    void framePowersMeasured (const double* framePowers, int numFrames) noexcept override
    {
        // The values are copied during the call, so nothing here depends on how long the pointer
        // stays valid.
        frames.insert (frames.end(), framePowers, framePowers + numFrames);
    }
    std::vector<double> powers;
    std::vector<double> frames;
};

// The range must lie inside values, and count must not be 0, which would divide zero by zero and
// give NaN.
double mean (const std::vector<double>& values, std::size_t first, std::size_t count)
{
    double sum = 0.0;

    for (std::size_t i = first; i < first + count; ++i)
        sum += values[i];

    return sum / static_cast<double> (count);
}

struct ToneCase
{
    const char* name;
    int numChannels;
    bool leftLaneOnly;
    float lufs;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name when a test fails.
void PrintTo (const ToneCase& c, std::ostream* os) { *os << c.name; }

class ToneLoudnessTest : public ::testing::TestWithParam<ToneCase>
{
};

TEST_P (ToneLoudnessTest, SineAtMinus20Dbfs)
{
    const auto& c = GetParam();
    EngineHarness h (testRate, c.numChannels);
    const auto tone = sine (testRate, 997.0, dbToGain (-20.0));
    const auto signal = c.leftLaneOnly ? leftOnly (tone) : tone;

    // 0.4 s is four blocks, so the momentary window has just filled when it is first read.
    h.run (signal, static_cast<std::int64_t> (0.4 * testRate));
    EXPECT_NEAR (h.meters.momentaryLufs(), c.lufs, 0.05);

    // Together with the first run this makes 3 s, enough to fill the short-term window as well.
    h.run (signal, static_cast<std::int64_t> (2.6 * testRate));
    EXPECT_NEAR (h.meters.momentaryLufs(), c.lufs, 0.05);
    EXPECT_NEAR (h.meters.shortTermLufs(), c.lufs, 0.05);
    EXPECT_NEAR (h.meters.integratedLufs(), c.lufs, 0.05);
}

// At -20 dB the amplitude is 0.1 and the mean square 0.005 per lane. Two lanes sum to 0.01, which
// is -20; one lane alone gives 0.005, about -23. A mono bus reads like stereo because its one
// channel counts twice. The K-weighting gain at 997 Hz cancels the constant offset of the loudness
// formula.
INSTANTIATE_TEST_SUITE_P (Lanes, ToneLoudnessTest,
                          ::testing::Values (ToneCase{ "stereo", 2, false, -20.0f },
                                             ToneCase{ "leftLaneOnly", 2, true, -23.0f },
                                             ToneCase{ "monoBus", 1, false, -20.0f }),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST (LoudnessBlocks, FirstBlockClosesInsideTheTenthHostBlock)
{
    EngineHarness h (testRate, 2, 512);
    BlockRecorder recorder;
    h.engine.setBlockObserver (&recorder);
    const auto noise = pinkNoise (testRate, 1.0, 0.5, 11);
    const auto& blocks = h.engine.getLoudnessBlocks();

    for (int hostBlock = 1; hostBlock <= 9; ++hostBlock)
    {
        h.processBlock (noise, 512);
        EXPECT_TRUE (recorder.powers.empty());
        // getBlockSamples counts the samples in the open block. After nine host blocks that is
        // 4608, still short of 4800.
        EXPECT_EQ (blocks.getBlockSamples(), 512 * hostBlock);
    }

    h.processBlock (noise, 512);
    ASSERT_EQ (recorder.powers.size(), 1u);
    // Ten host blocks are 5120 samples; 4800 went into the closed block and 320 opened the next.
    EXPECT_EQ (blocks.getBlockSamples(), 320);
    EXPECT_EQ (h.meters.momentaryFill.load(), 1);

    // The block holds exactly the first 4800 samples.
    KWeighting k;
    k.design (testRate);
    // The filter memory must start at zero like the freshly prepared engine's, or the first frames
    // would differ.
    KWeighting::State state{};
    double sum = 0.0;

    for (int i = 0; i < blockLength; ++i)
        sum += k.weightedSquares (state, noise (0, i), noise (1, i));

    EXPECT_DOUBLE_EQ (recorder.powers[0], sum / blockLength);

    // The next one closes 128 samples into the nineteenth.
    for (int hostBlock = 11; hostBlock <= 19; ++hostBlock)
        h.processBlock (noise, 512);

    EXPECT_EQ (recorder.powers.size(), 2u);
    // 19 * 512 is 9728 samples, and two closed blocks take 9600 of them.
    EXPECT_EQ (blocks.getBlockSamples(), 128);
}

class FramePowers : public ::testing::TestWithParam<std::tuple<int /* channels */, int /* host block */>>
{
};

// The frame powers an observer gets are each frame's K-weighted squares, in
// order, and exactly the terms the block powers are summed from.
TEST_P (FramePowers, AreTheKWeightedSquaresTheBlocksAreSummedFrom)
{
    const auto [numChannels, hostBlock] = GetParam();
    EngineHarness h (testRate, numChannels, hostBlock);
    BlockRecorder recorder;
    h.engine.setBlockObserver (&recorder);
    const auto noise = pinkNoise (testRate, 1.0, 0.5, 3, numChannels);
    // Frame 6000 lies in the second block (4800 to 9599), so a NaN that leaked into the filter
    // state would spoil that block and everything after it.
    const Signal withNaN = [noise] (int channel, std::int64_t i)
    { return i == 6000 ? std::numeric_limits<float>::quiet_NaN() : noise (channel, i); };
    // The extra 700 frames close no block but must still reach the observer, hence 15100 frame
    // powers against three block powers.
    const int numFrames = 3 * blockLength + 700;
    h.run (withNaN, numFrames, { .hostBlock = hostBlock });

    ASSERT_EQ (recorder.frames.size(), static_cast<std::size_t> (numFrames));
    ASSERT_EQ (recorder.powers.size(), 3u);

    KWeighting k;
    k.design (testRate);
    KWeighting::State state{};
    std::vector<double> expected;

    for (int i = 0; i < numFrames; ++i)
    {
        const auto left = static_cast<double> (i == 6000 ? 0.0f : noise (0, i));
        // A mono bus is measured as the same sample in both lanes.
        const auto right = numChannels == 2 ? static_cast<double> (i == 6000 ? 0.0f : noise (1, i)) : left;
        expected.push_back (k.weightedSquares (state, left, right));
    }

    // Exact equality, at every host block size: how the host splits the audio must not change a
    // single bit.
    EXPECT_EQ (recorder.frames, expected);

    for (std::size_t block = 0; block < recorder.powers.size(); ++block)
    {
        // Summed in frame order, because floating-point addition in another order could round
        // differently and break the exact comparison.
        double sum = 0.0;

        for (std::size_t i = block * blockLength; i < (block + 1) * blockLength; ++i)
            sum += recorder.frames[i];

        EXPECT_EQ (recorder.powers[block], sum / blockLength) << block;
    }
}

INSTANTIATE_TEST_SUITE_P (ChannelsAndHostBlocks, FramePowers,
                          ::testing::Combine (::testing::Values (1, 2), ::testing::Values (1, 300, 4096)),
                          [] (const auto& row)
                          {
                              return std::string (std::get<0> (row.param) == 1 ? "mono" : "stereo") + "_block"
                                     + std::to_string (std::get<1> (row.param));
                          });

TEST (LoudnessBlocks, RingsAndHistoryAfterSevenBlocks)
{
    EngineHarness h (testRate, 2, 1000);
    BlockRecorder recorder;
    h.engine.setBlockObserver (&recorder);
    h.run (pinkNoise (testRate, 1.0, 0.5, 5), 7 * blockLength, { .hostBlock = 1000 });

    const auto& blocks = h.engine.getLoudnessBlocks();
    const auto& p = recorder.powers;
    ASSERT_EQ (p.size(), 7u);
    // The fill stops at the window's four blocks while the write position wraps: 7 modulo 4 is 3.
    EXPECT_EQ (h.meters.momentaryFill.load(), 4);
    EXPECT_EQ (blocks.getMomentaryWrite(), 3);
    EXPECT_EQ (h.meters.shortTermFill.load(), 7);
    EXPECT_EQ (blocks.getShortTermWrite(), 7);
    // The first gating block needs four closed blocks, so seven closed blocks give 7 - 3 = 4.
    ASSERT_EQ (h.meters.gateHistoryCount.load(), 4);

    // Blocks 1..7 went to ring positions 0, 1, 2, 3, 0, 1, 2.
    const double momentaryRing[] = { p[4], p[5], p[6], p[3] };

    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ (h.meters.momentaryBlocks[i], momentaryRing[i]) << i;

    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ (h.meters.shortTermBlocks[i], p[i]) << i;

    // Gating blocks appended as blocks 4, 5, 6 and 7 closed, each the mean of the last four.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ (h.meters.gateHistory[i], mean (p, i, 4)) << i;

    // Blocks 4 to 7 are the momentary window. The ring may be added up in another order than here,
    // so the comparison allows for rounding.
    EXPECT_FLOAT_EQ (h.meters.momentaryLufs(), static_cast<float> (powerToLufs (mean (p, 3, 4))));
    EXPECT_FLOAT_EQ (h.meters.shortTermLufs(), static_cast<float> (powerToLufs (mean (p, 0, 7))));
}

TEST (LoudnessBlocks, NoGatingBlockDuringTheFirst400Milliseconds)
{
    EngineHarness h (testRate, 2, 480);
    BlockRecorder recorder;
    h.engine.setBlockObserver (&recorder);
    const auto noise = pinkNoise (testRate, 1.0, 0.5, 9);

    for (std::size_t closed = 1; closed <= 4; ++closed)
    {
        h.run (noise, blockLength, { .hostBlock = 480 });
        ASSERT_EQ (recorder.powers.size(), closed);
        EXPECT_EQ (h.meters.gateHistoryCount.load(), closed < 4 ? 0 : 1) << closed;
        // Until four blocks have closed, the momentary reading averages those there are; after two
        // it is the mean of two, not half of it.
        EXPECT_FLOAT_EQ (h.meters.momentaryLufs(), static_cast<float> (powerToLufs (mean (recorder.powers, 0, closed))))
            << closed;

        // -100 is the integrated reading while the history is empty.
        if (closed < 4)
            EXPECT_EQ (h.meters.integratedLufs(), -100.0f);
        else
            EXPECT_GT (h.meters.integratedLufs(), -30.0f);
    }
}

struct GatingCase
{
    const char* name;
    // Each segment gives seconds and tone level in dB, played one after the other.
    std::vector<Segment> programme;
    float integrated;
};

void PrintTo (const GatingCase& c, std::ostream* os) { *os << c.name; }

class GatingTest : public ::testing::TestWithParam<GatingCase>
{
};

TEST_P (GatingTest, IntegratedLoudness)
{
    const auto& c = GetParam();
    EngineHarness h (testRate, 2, 4096);
    h.run (toneSegments (testRate, 997.0, c.programme), samplesIn (testRate, c.programme), { .hostBlock = 4096 });
    EXPECT_NEAR (h.meters.integratedLufs(), c.integrated, 0.05);
}

// As a gain this is 1e-50, below the smallest float, so it becomes zero in a float sample.
constexpr double digitalSilence = -1000.0;

// Ten seconds hold 100 blocks and so 97 whole gating blocks. Three more straddle the change with
// 75, 50 and 25 % of the loud part, so with silence after it the mean is 98.5 / 100 of the tone's
// power, or -0.07 dB.
INSTANTIATE_TEST_SUITE_P (
    Programmes, GatingTest,
    ::testing::Values (
        // The three straddling gating blocks pull it down slightly; silent blocks fail both gates.
        GatingCase{ "silenceAfterProgramme", { { 10.0, -20.0 }, { 10.0, digitalSilence } }, -20.07f },
        // The relative gate (about -33) drops the quieter half.
        GatingCase{ "quieterSecondHalf", { { 10.0, -20.0 }, { 10.0, -40.0 } }, -20.07f },
        // The relative gate lies below -70 here; blocks under -70 must stay out anyway.
        GatingCase{ "absoluteGateStillAppliesBelowTheRelativeGate", { { 10.0, -65.0 }, { 10.0, -75.0 } }, -65.07f },
        GatingCase{ "everythingBelowTheAbsoluteGate", { { 10.0, -75.0 } }, -100.0f },
        GatingCase{ "silenceOnly", { { 5.0, digitalSilence } }, -100.0f }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (LoudnessBlocks, HistoryStopsAfterOneHourWhileTheWindowsMoveOn)
{
    // A low rate keeps an hour of audio quick to run.
    constexpr double lowRate = 8000.0;
    // 100 ms at 8000 Hz; each host block of 8000 samples therefore closes ten loudness blocks in
    // one call.
    constexpr std::int64_t lowBlock = 800;
    EngineHarness h (lowRate, 1, 8000);
    const auto loud = sine (lowRate, 997.0, dbToGain (-20.0));

    // The first three blocks add no gating block, so capacity + 2 blocks leave the history one
    // entry short of full.
    h.run (loud, (MeterSnapshot::gateHistoryCapacity + 2) * lowBlock, { .hostBlock = 8000 });
    EXPECT_EQ (h.meters.gateHistoryCount.load(), MeterSnapshot::gateHistoryCapacity - 1);

    h.run (loud, lowBlock, { .hostBlock = 8000 });
    EXPECT_EQ (h.meters.gateHistoryCount.load(), MeterSnapshot::gateHistoryCapacity);
    const auto integrated = h.meters.integratedLufs();
    EXPECT_NEAR (integrated, -20.0f, 0.05);

    // Ten seconds at a lower level replace both windows entirely, and would pull the integrated
    // reading down if the history still took entries.
    h.run (sine (lowRate, 997.0, dbToGain (-30.0)), 10 * 8000, { .hostBlock = 8000 });
    EXPECT_EQ (h.meters.gateHistoryCount.load(), MeterSnapshot::gateHistoryCapacity);
    // Exactly equal, since a full history neither grows nor overwrites older entries.
    EXPECT_EQ (h.meters.integratedLufs(), integrated);
    EXPECT_NEAR (h.meters.momentaryLufs(), -30.0f, 0.1);
    EXPECT_NEAR (h.meters.shortTermLufs(), -30.0f, 0.1);

    // Preparing again must empty the history; otherwise the -30 dB tone below would be averaged
    // with an hour at -20 dB.
    h.prepare (lowRate, 1, 8000);
    EXPECT_EQ (h.meters.gateHistoryCount.load(), 0);
    EXPECT_EQ (h.meters.integratedLufs(), -100.0f);
    h.run (sine (lowRate, 997.0, dbToGain (-30.0)), 2 * 8000, { .hostBlock = 8000 });
    EXPECT_NEAR (h.meters.integratedLufs(), -30.0f, 0.1);
}

} // namespace
} // namespace vorlund::test
