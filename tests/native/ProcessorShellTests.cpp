#include "BusesLayouts.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

struct LayoutCase
{
    const char* name;
    Set input;
    Set output;
    bool accepted;
};

class BusLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (BusLayoutTest, AcceptsOnlyMatchingMonoOrStereo)
{
    VorlundProcessor processor;
    const auto& c = GetParam();

    EXPECT_EQ (processor.checkBusesLayoutSupported (vorlund::test::busesLayout (c.input, c.output)), c.accepted);
}

INSTANTIATE_TEST_SUITE_P (
    Layouts, BusLayoutTest,
    ::testing::Values (LayoutCase{ "StereoToStereo", Set::stereo(), Set::stereo(), true },
                       LayoutCase{ "MonoToMono", Set::mono(), Set::mono(), true },
                       LayoutCase{ "MonoToStereo", Set::mono(), Set::stereo(), false },
                       LayoutCase{ "StereoToMono", Set::stereo(), Set::mono(), false },
                       LayoutCase{ "DisabledInput", Set::disabled(), Set::stereo(), false },
                       LayoutCase{ "DisabledOutput", Set::stereo(), Set::disabled(), false },
                       LayoutCase{ "BothDisabled", Set::disabled(), Set::disabled(), false },
                       LayoutCase{ "TwoDiscrete", Set::discreteChannels (2), Set::discreteChannels (2), false },
                       LayoutCase{ "OneDiscrete", Set::discreteChannels (1), Set::discreteChannels (1), false },
                       LayoutCase{ "LCR", Set::createLCR(), Set::createLCR(), false },
                       LayoutCase{ "FivePointOne", Set::create5point1(), Set::create5point1(), false }),
    [] (const auto& instance) { return std::string (instance.param.name); });

TEST (ProcessorShell, DeclaresOneStereoInputAndOutputBus)
{
    VorlundProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));
}

TEST (ProcessorShell, ReportsIdentityAndFixedAnswers)
{
    VorlundProcessor processor;
    EXPECT_EQ (processor.getName(), "Vorlund");
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.getName(), "Vorlund");

    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}

TEST (ProcessorShell, HasOneUnnamedProgramThatNothingChanges)
{
    VorlundProcessor processor;
    juce::MemoryBlock before;
    processor.getStateInformation (before);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String());

    processor.setCurrentProgram (0);
    processor.changeProgramName (0, "Renamed");

    EXPECT_EQ (processor.getProgramName (0), juce::String());
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    juce::MemoryBlock after;
    processor.getStateInformation (after);
    EXPECT_EQ (before, after);
}

TEST (ProcessorShell, ReadingsStandAtTheirFloorsBeforeFirstPrepare)
{
    VorlundProcessor processor;
    const auto& m = processor.meters;
    for (int lane = 0; lane < 2; ++lane)
    {
        EXPECT_EQ (m.rmsDb (lane), -100.0f);
        EXPECT_EQ (m.peakDb (lane), -100.0f);
    }
    EXPECT_EQ (m.correlation(), 0.0f);
    EXPECT_EQ (m.momentaryLufs(), -100.0f);
    EXPECT_EQ (m.shortTermLufs(), -100.0f);
    EXPECT_EQ (m.integratedLufs(), -100.0f);
    EXPECT_EQ (m.truePeakDb.load(), -100.0f);
    EXPECT_EQ (m.truePeakHoldDb.load(), -200.0f);
    EXPECT_EQ (m.overCount.load(), 0);
}

struct PassCase
{
    const char* name;
    Set layout;
};

class PassThroughTest : public ::testing::TestWithParam<PassCase>
{
};

TEST_P (PassThroughTest, AudioLeavesUnchangedAndMidiIsIgnored)
{
    VorlundProcessor processor;
    const auto& c = GetParam();
    ASSERT_TRUE (processor.setBusesLayout (vorlund::test::busesLayout (c.layout, c.layout)));

    const int channels = c.layout.size();
    processor.prepareToPlay (44100.0, 256);

    juce::Random random (42);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 3);
    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> buffer (channels, 256);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
        juce::AudioBuffer<float> original (buffer);

        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < channels; ++ch)
            ASSERT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch), 256 * sizeof (float)), 0)
                << "channel " << ch << " block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P (Layouts, PassThroughTest,
                          ::testing::Values (PassCase{ "Stereo", Set::stereo() }, PassCase{ "Mono", Set::mono() }),
                          [] (const auto& instance) { return std::string (instance.param.name); });

} // namespace
