#include "BundlePaths.h"
#include "BusesLayouts.h"
#include "HostedPlugins.h"
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
struct FormatCase
{
    const char* name;
};

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const FormatCase& format, double sampleRate = 48000.0,
                                                       int blockSize = 512)
{
    juce::String error;
    auto instance = vorlund::hosting::loadPlugin (vorlund::hosting::bundlePath (format.name), format.name, sampleRate,
                                                  blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

// Some formats (LV2) hand parameter changes to the plug-in with the next
// block of audio, as a running host would.
void runOneBlock (juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
    plugin.releaseResources();
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

class HostedPluginTest : public ::testing::TestWithParam<FormatCase>
{
protected:
    void SetUp() override
    {
        plugin = loadPlugin (GetParam());
        ASSERT_NE (plugin, nullptr) << "could not load " << vorlund::hosting::bundlePath (GetParam().name);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_P (HostedPluginTest, PresentsItsNameAndThirteenParameters)
{
    EXPECT_EQ (plugin->getName(), "Vorlund");
    EXPECT_EQ (plugin->getPluginDescription().manufacturerName, "HALVORIN");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    // The CMake project's version; LV2 has no version for hosts to read.
    if (std::string_view (GetParam().name) == "VST3")
    {
        EXPECT_EQ (plugin->getPluginDescription().version, VORLUND_VERSION);
    }

    const std::pair<const char*, const char*> rows[] = {
        { "Encoding", "Stereo" }, { "Peak Mode", "True-Peak" },  { "Show RMS", "On" },      { "Show Peak", "On" },
        { "0 Ref", "-14" },       { "LUFS Mode", "Integrated" }, { "Target", "Streaming" }, { "Skin", "Dark" },
        { "Mute Lane 1", "Off" }, { "Mute Lane 2", "Off" },      { "Solo Lane 1", "Off" },  { "Solo Lane 2", "Off" },
        { "Tooltips", "Off" }
    };

    // The format wrappers add a host bypass of their own; everything else is ours.
    juce::StringArray names;
    for (auto* p : plugin->getParameters())
        if (p != plugin->getBypassParameter())
            names.add (p->getName (100));
    ASSERT_EQ (names.size(), (int) std::size (rows)) << names.joinIntoString (", ").toStdString();

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        auto* p = parameterNamed (*plugin, rows[i].first);
        ASSERT_NE (p, nullptr) << rows[i].first;
        EXPECT_EQ (p->getCurrentValueAsText(), rows[i].second) << rows[i].first;
        EXPECT_TRUE (p->isAutomatable()) << rows[i].first;
        // VST3 keeps the processor's order; LV2 hosts list parameters by their symbols.
        if (std::string_view (GetParam().name) == "VST3")
        {
            EXPECT_EQ (names[(int) i], rows[i].first);
        }
    }
}

TEST_P (HostedPluginTest, AcceptsOnlyMatchingMonoAndStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    // An LV2 bundle fixes its ports when it is written, so it offers the default stereo layout only.
    const bool offersMono = std::string_view (GetParam().name) != "LV2";
    const std::tuple<Set, Set, bool> cases[] = {
        { Set::stereo(), Set::stereo(), true },        { Set::mono(), Set::mono(), offersMono },
        { Set::mono(), Set::stereo(), false },         { Set::stereo(), Set::mono(), false },
        { Set::createLCR(), Set::createLCR(), false },
    };
    for (const auto& [input, output, accepted] : cases)
    {
        EXPECT_EQ (plugin->checkBusesLayoutSupported (vorlund::test::busesLayout (input, output)), accepted)
            << input.getDescription() << " -> " << output.getDescription();
    }
}

TEST_P (HostedPluginTest, PassesStereoAndMonoBlocksBitForBit)
{
    for (auto set : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        SCOPED_TRACE (set.getDescription());
        if (!plugin->setBusesLayout (vorlund::test::busesLayout (set, set)))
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
    const std::pair<const char*, float> changes[] = {
        { "Encoding", 0.5f },    { "Peak Mode", 0.0f },   { "Show RMS", 0.0f }, { "0 Ref", 1.0f }, { "Skin", 1.0f },
        { "Mute Lane 1", 1.0f }, { "Solo Lane 2", 1.0f }, { "Tooltips", 1.0f }, { "Target", 0.0f }
    };
    for (auto [name, normalised] : changes)
    {
        auto* p = parameterNamed (*plugin, name);
        ASSERT_NE (p, nullptr) << name;
        p->setValueNotifyingHost (normalised);
    }
    runOneBlock (*plugin);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    auto second = loadPlugin (GetParam());
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    runOneBlock (*second);

    const std::pair<const char*, const char*> expected[] = {
        { "Encoding", "Mid/Side" }, { "Peak Mode", "Sample" },     { "Show RMS", "Off" },     { "Show Peak", "On" },
        { "0 Ref", "-8" },          { "LUFS Mode", "Integrated" }, { "Target", "Broadcast" }, { "Skin", "Light" },
        { "Mute Lane 1", "On" },    { "Mute Lane 2", "Off" },      { "Solo Lane 1", "Off" },  { "Solo Lane 2", "On" },
        { "Tooltips", "On" }
    };
    for (auto [name, text] : expected)
    {
        auto* p = parameterNamed (*second, name);
        ASSERT_NE (p, nullptr) << name;
        EXPECT_EQ (p->getCurrentValueAsText(), text) << name;
    }
}

// Hosts prepare again on transport start, rate changes and offline bounces; a
// mute set before that holds from the first sample, and unmuting gives the
// input back bit for bit.
TEST_P (HostedPluginTest, MutedLaneStaysSilentAcrossPrepare)
{
    auto* mute = parameterNamed (*plugin, "Mute Lane 1");
    ASSERT_NE (mute, nullptr);
    juce::Random random (11);
    juce::MidiBuffer midi;
    const auto noise = [&random] (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
        return buffer;
    };

    for (const auto muted : { true, false })
    {
        SCOPED_TRACE (muted ? "muted" : "unmuted");
        plugin->prepareToPlay (48000.0, 256);
        auto playing = noise (256);
        plugin->processBlock (playing, midi);
        // Some formats (LV2) hand the change over with the next block.
        mute->setValueNotifyingHost (muted ? 1.0f : 0.0f);
        auto switching = noise (64);
        plugin->processBlock (switching, midi);
        plugin->releaseResources();

        plugin->prepareToPlay (44100.0, 512);
        auto buffer = noise (512);
        const juce::AudioBuffer<float> input (buffer);
        plugin->processBlock (buffer, midi);
        plugin->releaseResources();

        if (muted)
        {
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (0, i), 0.0f) << "sample " << i;
        }
        else
        {
            EXPECT_EQ (std::memcmp (buffer.getReadPointer (0), input.getReadPointer (0), 512 * sizeof (float)), 0);
        }
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (1), input.getReadPointer (1), 512 * sizeof (float)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPluginTest, ::testing::Values (FormatCase{ "VST3" }, FormatCase{ "LV2" }),
                          [] (const auto& instance) { return std::string (instance.param.name); });

} // namespace
