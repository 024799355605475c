#pragma once

#include "tagging/BextLoudness.h"
#include "tagging/FileIdentity.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace vorlund::analyzer
{

// Where the chunk's new bytes go.
enum class BextPlacement
{
    inPlace,   // the existing chunk's fields, where they lie
    inPadding, // a JUNK, PAD or FLLR chunk before the audio turned into the chunk
    rewritten  // a new file, written beside it, that replaces it
};

// What writing the loudness into a file's bext chunk does, or would do.
struct BextWrite
{
    bool addsChunk = false;  // the file had none: a version 2 chunk goes before its audio data
    int previousVersion = 0; // of the chunk it had
    BextLoudness values{};
    BextPlacement placement = BextPlacement::rewritten;
    juce::StringArray notKept; // what a rewritten file could not take over from the old one
};

// Sets the five loudness fields of a RIFF WAVE file's bext chunk, raising a
// chunk of version 0 or 1 to 2 (whose fields these are) and keeping its other
// fields, or adds a version 2 chunk before the data chunk when there is
// none, where readers that stop at the audio still find it. Every other byte
// of the file stays as it was.
//
// An existing chunk with room for the fields (602 bytes, up to the coding
// history) is changed in place with one write; a new chunk takes the place
// of a padding chunk before the audio that is large enough (leaving the
// rest as a smaller one of at least 8 bytes, or as zeros after the coding
// history). Only otherwise is the file rewritten, beside it, and the new
// file put in its place atomically; a file with other hard links is then
// refused. A file that changed since measured (when given) or while being
// written, or that may not be written, is refused and left as it was.
//
// With dryRun the file is only read. Nothing, with the reason, for a file
// that is not a RIFF WAVE file (RF64 and BW64 are refused), is damaged, or
// cannot be written.
std::optional<BextWrite> writeBextLoudness (const juce::File& file, const BextLoudness& values, bool dryRun,
                                            juce::String& whyNot,
                                            const std::optional<FileIdentity>& measured = std::nullopt);

} // namespace vorlund::analyzer
