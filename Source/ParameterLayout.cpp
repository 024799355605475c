/*
 * Builds the full parameter list that the processor's constructor hands to its parameter tree. Two
 * local helpers each make one parameter, a choice or a switch, and append it to a single layout
 * that is returned at the end.
 */
#include "ParameterIds.h"
#include "PluginProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout VorlundProcessor::makeLayout()
{
    using namespace vorlund;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto addChoice =
        [&layout] (const char* id, const char* name, const juce::StringArray& choices, int defaultIndex)
    {
        // The 1 is JUCE's version hint for the parameter, which Audio Unit hosts use for ordering.
        // The default is a zero-based index into the choices, not a value.
        layout.add (
            std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{ id, 1 }, name, choices, defaultIndex));
    };

    const auto addSwitch = [&layout] (const char* id, const char* name, bool defaultState) {
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ id, 1 }, name, defaultState));
    };

    // The order is the host's parameter order; the choice texts are also the
    // bridge's texts, so they stay exactly as written.
    addChoice (ids::encoding, "Encoding", { "Stereo", "Mid/Side", "Mono" }, 0);
    addChoice (ids::peakMode, "Peak Mode", { "Sample", "True-Peak" }, 1);
    addSwitch (ids::showRms, "Show RMS", true);
    addSwitch (ids::showPeak, "Show Peak", true);
    // Index 1 makes "-14" the default. The bridge sends this choice as the integer its text begins
    // with, so each text here must start with a number.
    addChoice (ids::vuRef, "0 Ref", { "-18", "-14", "-12", "-8" }, 1);
    addChoice (ids::lufsMode, "LUFS Mode", { "Momentary", "Short", "Integrated" }, 2);
    addChoice (ids::target, "Target", { "Broadcast", "Streaming", "Hot" }, 1);
    addChoice (ids::skin, "Skin", { "Dark", "Light" }, 0);
    addSwitch (ids::mute0, "Mute Lane 1", false);
    addSwitch (ids::mute1, "Mute Lane 2", false);
    addSwitch (ids::solo0, "Solo Lane 1", false);
    addSwitch (ids::solo1, "Solo Lane 2", false);
    addSwitch (ids::helpTooltips, "Tooltips", false);

    return layout;
}
