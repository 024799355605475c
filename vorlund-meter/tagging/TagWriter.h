#pragma once

#include "tagging/FileIdentity.h"
#include "tagging/ReplayGain.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace vorlund::analyzer
{

// Which family a file belongs to, from its content, not its name: an Opus
// stream named .ogg is still Opus. Nothing, with the reason, for a file
// whose players read no gain tags (WAV, AIFF), for a raw ADTS AAC stream
// without an ID3v2 tag (a tag put in front of one would make its first
// bytes no frame, which decoders that read raw AAC from its start take for
// damage), or that is no audio file.
std::optional<TagFamily> detectTagFamily (const juce::File& file, juce::String& whyNot);

// The tags to set, and those to remove (by name, whatever their case).
struct TagChanges
{
    std::vector<TagField> set;
    std::vector<juce::String> remove;
};

// Writes the fields with TagLib where the family keeps them: Vorbis comments
// in FLAC, Ogg Vorbis and Opus, ID3v2 TXXX frames in MP3 and ADTS AAC (other
// tags kept), iTunes-style freeform atoms (----:com.apple.iTunes:replaygain_*)
// in M4A. A field of the same name is replaced, every other tag kept, and
// the audio left as it is. TagLib would move the audio to make room for a
// larger tag in the file itself, so the file is changed on a copy that then
// replaces it atomically: a file with other hard links, one that may not be
// written, or one that changed since measured (when given) or while being
// written is refused. What the copy could not take over from the old file
// (an extended attribute) goes into notKept.
bool writeTagFields (const juce::File& file, TagFamily family, const TagChanges& changes, juce::String& whyNot,
                     const std::optional<FileIdentity>& measured = std::nullopt, juce::StringArray* notKept = nullptr);

// Whether writeTagFields would take the file (what a dry run checks): nothing
// else is looked at.
bool canRewriteWithTags (const juce::File& file, const std::optional<FileIdentity>& measured, juce::String& whyNot);

// The value of one field as the writer above keeps it, whatever the case of
// its name; empty when absent.
juce::String readTagField (const juce::File& file, TagFamily family, const juce::String& key);

} // namespace vorlund::analyzer
