#include "AllocationCounter.h"
#include "BusesLayouts.h"
#include "PluginProcessor.h"
#include "SetParameter.h"

#include <gtest/gtest.h>

namespace
{
using vorlund::test::ScopedAllocationCounter;
using vorlund::test::setRaw;

class ProcessorRealtimeTest : public ::testing::TestWithParam<int>
{
};

// The host's audio callback, parameter reads included, never touches the heap:
// with lanes switched between blocks, and after a second prepare.
TEST_P (ProcessorRealtimeTest, ProcessBlockNeverAllocates)
{
    const int channels = GetParam();
    VorlundProcessor processor;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor.setBusesLayout (vorlund::test::busesLayout (set, set)));

    juce::AudioBuffer<float> buffer (channels, 1024);
    juce::MidiBuffer midi;
    juce::Random random (3);
    long allocations = 0;
    const char* switches[] = { "mute0", "mute1", "solo0", "solo1" };

    const auto play = [&] (int blockSize)
    {
        for (int block = 0; block < 2000; ++block)
        {
            if (block % 40 == 0)
            {
                setRaw (processor, switches[(block / 40) % 4], (float) ((block / 160) % 2));
                setRaw (processor, "encoding", (float) ((block / 120) % 3));
            }

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, blockSize);

            ScopedAllocationCounter counter;
            processor.processBlock (view, midi);
            allocations += counter.allocations();
        }
    };

    processor.prepareToPlay (48000.0, 512);
    play (512);
    processor.prepareToPlay (96000.0, 1024);
    play (1024);

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (processor.meters.integratedLufs(), -100.0f);
}

INSTANTIATE_TEST_SUITE_P (Layouts, ProcessorRealtimeTest, ::testing::Values (1, 2),
                          [] (const auto& row) { return row.param == 1 ? "mono" : "stereo"; });

} // namespace
