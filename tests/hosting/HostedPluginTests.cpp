#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
struct FormatCase
{
    const char* name;
    const char* bundlePath;
};

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const FormatCase& format, double sampleRate = 48000.0,
                                                       int blockSize = 512)
{
    juce::AudioPluginFormatManager manager;
    manager.addDefaultFormats();

    for (auto* pluginFormat : manager.getFormats())
    {
        if (pluginFormat->getName() != format.name)
            continue;

        juce::OwnedArray<juce::PluginDescription> found;
        pluginFormat->findAllTypesForFile (found, juce::File (format.bundlePath).getFullPathName());
        if (found.isEmpty())
            return nullptr;

        juce::String error;
        auto instance = manager.createPluginInstance (*found[0], sampleRate, blockSize, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }
    return nullptr;
}

class HostedPluginTest : public ::testing::TestWithParam<FormatCase>
{
protected:
    void SetUp() override
    {
        plugin = loadPlugin (GetParam());
        ASSERT_NE (plugin, nullptr) << "could not load " << GetParam().bundlePath;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_P (HostedPluginTest, PresentsItsNameAndThirteenParameters)
{
    EXPECT_EQ (plugin->getName(), "Vorlund");
    EXPECT_EQ (plugin->getPluginDescription().manufacturerName, "HALVORIN");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    struct Row
    {
        const char* name;
        const char* defaultText;
    };
    const Row rows[] = { { "Encoding", "Stereo" },  { "Peak Mode", "True-Peak" }, { "Show RMS", "On" },
                         { "Show Peak", "On" },     { "0 Ref", "-14" },           { "LUFS Mode", "Integrated" },
                         { "Target", "Streaming" }, { "Skin", "Dark" },           { "Mute Lane 1", "Off" },
                         { "Mute Lane 2", "Off" },  { "Solo Lane 1", "Off" },     { "Solo Lane 2", "Off" },
                         { "Tooltips", "Off" } };

    const auto& params = plugin->getParameters();
    ASSERT_EQ (params.size(), (int)std::size (rows));
    for (int i = 0; i < params.size(); ++i)
    {
        EXPECT_EQ (params[i]->getName (100), rows[i].name) << i;
        EXPECT_EQ (params[i]->getCurrentValueAsText(), rows[i].defaultText) << rows[i].name;
        EXPECT_TRUE (params[i]->isAutomatable()) << rows[i].name;
    }
}

TEST_P (HostedPluginTest, AcceptsOnlyMatchingMonoAndStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    const std::tuple<Set, Set, bool> cases[] = {
        { Set::stereo(), Set::stereo(), true },    { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },     { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false }, { Set::stereo(), Set::disabled(), false },
    };
    for (const auto& [input, output, accepted] : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (output);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), accepted)
            << input.getDescription() << " -> " << output.getDescription();
    }
}

TEST_P (HostedPluginTest, PassesStereoAndMonoBlocksBitForBit)
{
    for (auto set : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        SCOPED_TRACE (set.getDescription());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        if (!plugin->setBusesLayout (layout))
        {
            // LV2 fixes its port count when the bundle is written: only the default layout exists there.
            ASSERT_STREQ (GetParam().name, "LV2");
            ASSERT_EQ (set, juce::AudioChannelSet::mono());
            continue;
        }

        const int channels = set.size();
        plugin->prepareToPlay (48000.0, 512);
        juce::Random random (7);
        juce::MidiBuffer midi;
        for (int block = 0; block < 50; ++block)
        {
            juce::AudioBuffer<float> buffer (channels, 512);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.9f);
            const juce::AudioBuffer<float> original (buffer);

            plugin->processBlock (buffer, midi);

            for (int ch = 0; ch < channels; ++ch)
                ASSERT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch), 512 * sizeof (float)),
                           0)
                    << "channel " << ch << " block " << block;
        }
        plugin->releaseResources();
    }
}

TEST_P (HostedPluginTest, StateSavedFromOneInstanceRestoresIntoAnother)
{
    // Host indices: 0 encoding, 1 peakMode, 2 showRms, 4 vuRef, 7 skin, 8 mute0, 11 solo1, 12 helpTooltips.
    const std::pair<int, float> changes[] = { { 0, 0.5f }, { 1, 0.0f }, { 2, 0.0f },  { 4, 1.0f },
                                              { 7, 1.0f }, { 8, 1.0f }, { 11, 1.0f }, { 12, 1.0f } };
    for (auto [index, normalised] : changes)
        plugin->getParameters()[index]->setValueNotifyingHost (normalised);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    auto second = loadPlugin (GetParam());
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int)saved.getSize());

    const auto& before = plugin->getParameters();
    const auto& after = second->getParameters();
    ASSERT_EQ (before.size(), after.size());
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ (after[i]->getCurrentValueAsText(), before[i]->getCurrentValueAsText()) << before[i]->getName (100);
    EXPECT_EQ (after[0]->getCurrentValueAsText(), "Mid/Side");
    EXPECT_EQ (after[4]->getCurrentValueAsText(), "-8");
    EXPECT_EQ (after[7]->getCurrentValueAsText(), "Light");
    EXPECT_EQ (after[8]->getCurrentValueAsText(), "On");
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPluginTest,
                          ::testing::Values (FormatCase{ "VST3", VORLUND_VST3_PATH },
                                             FormatCase{ "LV2", VORLUND_LV2_PATH }),
                          [] (const auto& instance) { return std::string (instance.param.name); });

} // namespace
