#pragma once

#include "tagging/BextLoudness.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace vorlund::analyzer
{

// What writing the loudness into a file's bext chunk does, or would do.
struct BextWrite
{
    bool addsChunk = false;  // the file had none: a version 2 chunk goes before its audio data
    int previousVersion = 0; // of the chunk it had
    BextLoudness values{};
};

// Sets the five loudness fields of a RIFF WAVE file's bext chunk, raising a
// chunk of version 0 or 1 to 2 (whose fields these are) and keeping its other
// fields, or adds a version 2 chunk before the data chunk when there is
// none, where readers that stop at the audio still find it. Every other byte
// of the file stays as it was; the new file replaces the old one atomically.
// With dryRun the file is only read. Nothing, with the reason, for a file
// that is not a RIFF WAVE file (RF64 and BW64 are refused), is damaged, or
// cannot be written.
std::optional<BextWrite> writeBextLoudness (const juce::File& file, const BextLoudness& values, bool dryRun,
                                            juce::String& whyNot);

} // namespace vorlund::analyzer
