// The measuring core on its own: each channel's weight in the loudness sum,
// a channel left out of loudness but not of true peak, every channel's own
// true peak up to the most channels, and no heap on the measuring thread.
#include "AllocationCounter.h"
#include "TestSignals.h"

#include "engine/Levels.h"
#include "engine/MeasuringCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorlund::test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int hostBlock = 512;

// Feeds every channel its signal for the given seconds, in host blocks.
void run (MeasuringCore& core, MeterSnapshot& meters, const std::vector<Signal>& channels, double seconds)
{
    const Signal perChannel = [&channels] (int channel, std::int64_t index)
    { return channels[static_cast<std::size_t> (channel)](0, index); };
    juce::AudioBuffer<float> block (static_cast<int> (channels.size()), hostBlock);
    const auto total = static_cast<std::int64_t> (seconds * rate);
    for (std::int64_t start = 0; start < total; start += hostBlock)
    {
        const auto length = static_cast<int> (std::min<std::int64_t> (hostBlock, total - start));
        fillBlock (block, perChannel, start, length);
        core.measure (block.getArrayOfReadPointers(), length, meters);
    }
}

struct WeightCase
{
    double weight;
    double expectedOffsetDb; // against the same tone at weight 1.0
};

void PrintTo (const WeightCase& c, std::ostream* os) { *os << "weight " << c.weight; }

class ChannelWeight : public ::testing::TestWithParam<WeightCase>
{
};

// A tone in the third of five channels reads its weight's offset.
TEST_P (ChannelWeight, ScalesThatChannelsPowerInTheSum)
{
    const auto [weight, offset] = GetParam();
    const auto measure = [] (double w)
    {
        MeterSnapshot meters;
        MeasuringCore core;
        const std::vector<double> weights{ 1.0, 1.0, w, 1.0, 1.0 };
        core.prepare (rate, weights, hostBlock, meters);
        std::vector<Signal> channels (5, silence());
        channels[2] = sine (rate, 997.0, dbToGain (-20.0));
        run (core, meters, channels, 3.0);
        return meters.shortTermLufs();
    };
    EXPECT_NEAR (measure (weight) - measure (1.0), offset, 0.005);
}

INSTANTIATE_TEST_SUITE_P (Weights, ChannelWeight,
                          ::testing::Values (WeightCase{ 1.41, 1.4922 }, WeightCase{ 2.0, 3.0103 },
                                             WeightCase{ 0.5, -3.0103 }));

TEST (MeasuringCore, ALeftOutChannelStillPeaks)
{
    MeterSnapshot meters;
    MeasuringCore core;
    const std::vector<double> weights{ 1.0, 0.0 };
    core.prepare (rate, weights, hostBlock, meters);
    run (core, meters, { silence(), sine (rate, 50.0, 0.5) }, 2.0);

    EXPECT_EQ (meters.shortTermLufs(), MeterSnapshot::floorDb); // silence to loudness
    EXPECT_NEAR (meters.truePeakHoldDb.load(), -6.02f, 0.05);
    EXPECT_EQ (core.channelTruePeak (0), 0.0f);
    EXPECT_NEAR (amplitudeToDb (core.channelTruePeak (1)), -6.02, 0.05);
}

// Every one of the most channels keeps its own peak; the block's peak, and
// so the hold, is the highest of them.
TEST (MeasuringCore, EachOfTheMostChannelsHasItsOwnTruePeak)
{
    MeterSnapshot meters;
    MeasuringCore core;
    const std::vector<double> weights (MeasuringCore::maxChannels, 1.0);
    core.prepare (rate, weights, hostBlock, meters);
    ASSERT_EQ (core.getNumChannels(), MeasuringCore::maxChannels);

    std::vector<Signal> channels;
    for (int c = 0; c < MeasuringCore::maxChannels; ++c)
        channels.push_back (sine (rate, 1000.0, dbToGain (-40.0 + c)));
    run (core, meters, channels, 0.5);

    for (int c = 0; c < MeasuringCore::maxChannels; ++c)
        EXPECT_NEAR (amplitudeToDb (core.channelTruePeak (c)), -40.0 + c, 0.1) << c;
    EXPECT_NEAR (meters.truePeakHoldDb.load(), -40.0f + MeasuringCore::maxChannels - 1, 0.1);

    core.reset (meters);
    EXPECT_EQ (core.channelTruePeak (5), 0.0f);
    EXPECT_EQ (meters.truePeakHoldDb.load(), MeterSnapshot::emptyHoldDb);
}

TEST (MeasuringCore, MeasuresWithoutTouchingTheHeap)
{
    MeterSnapshot meters;
    MeasuringCore core;
    const std::vector<double> weights{ 1.0, 1.0, 1.0, 0.0, 1.41, 1.41, 1.0, 1.0 };
    core.prepare (rate, weights, hostBlock, meters);
    juce::AudioBuffer<float> block (8, 4 * hostBlock);
    fillBlock (block, pinkNoise (rate, 1.0, 0.3, 9, 8), 0, block.getNumSamples());

    const ScopedAllocationCounter counter;
    for (int round = 0; round < 30; ++round) // past several 100 ms blocks, and longer than the prepared size
        core.measure (block.getArrayOfReadPointers(), block.getNumSamples(), meters);
    core.reset (meters);
    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_EQ (counter.frees(), 0);
}

} // namespace
} // namespace vorlund::test
