#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorlund
{

// The saved state: "VC2!", a 32-bit little-endian text length, the XML text of
// the parameter tree on one line, and a terminating zero byte.
void saveState (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destData);

// The parameter tree's XML from a saved state whose root has the type given,
// or nullptr when the blob is not one.
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes, const juce::Identifier& rootType);

// Restores the parameters from a saved state; anything unusable is ignored.
void restoreState (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes);

} // namespace vorlund
