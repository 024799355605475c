#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct ParameterRow
{
    const char* id;
    const char* name;
    std::vector<const char*> choices; // empty for an on/off switch
    int defaultValue;                 // choice index, or 0/1
    const char* defaultText;
};

const std::vector<ParameterRow>& expectedParameters()
{
    static const std::vector<ParameterRow> rows{
        { "encoding", "Encoding", { "Stereo", "Mid/Side", "Mono" }, 0, "Stereo" },
        { "peakMode", "Peak Mode", { "Sample", "True-Peak" }, 1, "True-Peak" },
        { "showRms", "Show RMS", {}, 1, "On" },
        { "showPeak", "Show Peak", {}, 1, "On" },
        { "vuRef", "0 Ref", { "-18", "-14", "-12", "-8" }, 1, "-14" },
        { "lufsMode", "LUFS Mode", { "Momentary", "Short", "Integrated" }, 2, "Integrated" },
        { "target", "Target", { "Broadcast", "Streaming", "Hot" }, 1, "Streaming" },
        { "skin", "Skin", { "Dark", "Light" }, 0, "Dark" },
        { "mute0", "Mute Lane 1", {}, 0, "Off" },
        { "mute1", "Mute Lane 2", {}, 0, "Off" },
        { "solo0", "Solo Lane 1", {}, 0, "Off" },
        { "solo1", "Solo Lane 2", {}, 0, "Off" },
        { "helpTooltips", "Tooltips", {}, 0, "Off" },
    };
    return rows;
}

TEST (ParameterSet, OffersThirteenParametersInHostOrderWithTheirDefaults)
{
    VorlundProcessor processor;
    const auto& params = processor.getParameters();
    const auto& rows = expectedParameters();
    ASSERT_EQ (params.size(), static_cast<int> (rows.size()));

    for (int index = 0; index < params.size(); ++index)
    {
        SCOPED_TRACE (rows[(size_t) index].id);
        const auto& row = rows[(size_t) index];
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[index]);
        ASSERT_NE (param, nullptr);

        EXPECT_EQ (param->getParameterID(), row.id);
        EXPECT_EQ (param->getName (100), row.name);
        EXPECT_EQ (param->getVersionHint(), 1);
        EXPECT_EQ (param->getLabel(), juce::String());
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_FALSE (param->isMetaParameter());
        EXPECT_EQ (param->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (param->getCurrentValueAsText(), row.defaultText);
        EXPECT_EQ (processor.parameters.getRawParameterValue (row.id)->load(), (float) row.defaultValue);
        EXPECT_EQ (processor.parameters.getParameter (row.id), param);

        if (row.choices.empty())
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (param), nullptr);
            EXPECT_EQ (param->getDefaultValue(), (float) row.defaultValue);
        }
        else
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param);
            ASSERT_NE (choice, nullptr);
            ASSERT_EQ (choice->choices.size(), (int) row.choices.size());
            for (size_t i = 0; i < row.choices.size(); ++i)
                EXPECT_EQ (choice->choices[(int) i], row.choices[i]);
            EXPECT_FLOAT_EQ (param->getDefaultValue(), (float) row.defaultValue / (float) (row.choices.size() - 1));
            EXPECT_EQ (param->getNumSteps(), (int) row.choices.size());
        }
    }
}

TEST (ParameterSet, HasNoGroups)
{
    VorlundProcessor processor;
    EXPECT_EQ (processor.getParameterTree().getSubgroups (false).size(), 0);
}

struct ChoiceCase
{
    const char* id;
    int index;
    const char* text;
};

TEST (ParameterSet, ChoiceIndexSelectsItsText)
{
    const ChoiceCase cases[] = {
        { "encoding", 1, "Mid/Side" }, { "encoding", 2, "Mono" },      { "vuRef", 3, "-8" },   { "vuRef", 0, "-18" },
        { "peakMode", 0, "Sample" },   { "lufsMode", 0, "Momentary" }, { "target", 2, "Hot" }, { "skin", 1, "Light" },
    };
    for (const auto& c : cases)
    {
        VorlundProcessor processor;
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (c.id));
        ASSERT_NE (choice, nullptr);
        *choice = c.index;
        EXPECT_EQ (choice->getCurrentChoiceName(), c.text) << c.id;
        EXPECT_EQ (processor.parameters.getRawParameterValue (c.id)->load(), (float) c.index) << c.id;
    }
}

} // namespace
