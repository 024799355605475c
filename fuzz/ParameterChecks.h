#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

// What the state and page-event targets check about the processor's parameters.
namespace vorlund::fuzz
{

// Every parameter's plain value (the choice index, 0 or 1 for a switch), by ID.
using ParameterValues = std::map<juce::String, float>;

ParameterValues readValues (juce::AudioProcessorValueTreeState& parameters);

// Aborts unless every parameter is finite, in its range and on one of its
// steps, and the raw value the audio thread reads is the parameter's own.
void checkParameters (juce::AudioProcessorValueTreeState& parameters, const char* context);

// Aborts unless the values are the same, except for the one parameter that
// may change (nullptr: none may).
void checkUnchanged (const ParameterValues& before, const ParameterValues& after, const char* mayChange,
                     const char* context);

} // namespace vorlund::fuzz
