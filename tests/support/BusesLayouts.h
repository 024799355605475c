#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorlund::test
{

// One main input bus and one main output bus, as a host proposes them.
inline juce::AudioProcessor::BusesLayout busesLayout (const juce::AudioChannelSet& input,
                                                      const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

} // namespace vorlund::test
