#pragma once

#include "PageBinds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Turns the page's "hvparam" events into parameter changes and actions.
namespace vorlund::commands
{

// The actions a page event can ask for besides setting a parameter.
struct PageActions
{
    std::function<void()> resetPeakHold;
    std::function<void()> openManual;
    std::function<void (const juce::String& address)> openWebsite;
};

// Handles one event payload ({bind, value}). Anything unrecognised, a value
// that fits no choice, or NaN, is dropped without a message.
void dispatch (const juce::var& payload, juce::AudioProcessorValueTreeState& parameters, const PageActions& actions);

// The bind with this exact name, or nullptr.
const binds::Bind* findBind (const juce::String& name);

// Sets an on/off parameter, notifying the host even when the value is unchanged.
void setSwitch (juce::AudioProcessorValueTreeState& parameters, const char* parameterId, bool on);

// Sets a choice parameter to the choice that matches the value's text form.
void setChoice (juce::AudioProcessorValueTreeState& parameters, const char* parameterId, const juce::var& value);

// The index of the first choice that matches the text, or -1. Texts with a digit
// compare by their digits and minus signs; others by their letters, ignoring case,
// so "-12 dB" finds "-12" and "mid side" finds "Mid/Side".
int matchChoice (const juce::StringArray& choices, const juce::String& text);

} // namespace vorlund::commands
