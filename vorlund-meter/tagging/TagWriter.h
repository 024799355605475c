#pragma once

#include "tagging/ReplayGain.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace vorlund::analyzer
{

// Which family a file belongs to, from its content, not its name: an Opus
// stream named .ogg is still Opus. Nothing, with the reason, for a file
// whose players read no gain tags (WAV, AIFF) or that is no audio file.
std::optional<TagFamily> detectTagFamily (const juce::File& file, juce::String& whyNot);

// Writes the fields with TagLib where the family keeps them: Vorbis comments
// in FLAC, Ogg Vorbis and Opus, ID3v2 TXXX frames in MP3 (other tags kept),
// iTunes-style freeform atoms (----:com.apple.iTunes:replaygain_*) in M4A.
// A field of the same name is replaced, every other tag kept, and the audio
// left as it is. The file is changed on a copy that then replaces it
// atomically.
bool writeTagFields (const juce::File& file, TagFamily family, const std::vector<TagField>& fields,
                     juce::String& whyNot);

// The value of one field as the writer above keeps it; empty when absent.
juce::String readTagField (const juce::File& file, TagFamily family, const juce::String& key);

} // namespace vorlund::analyzer
