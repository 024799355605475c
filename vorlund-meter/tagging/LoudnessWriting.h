#pragma once

#include "measuring/AnalysisResult.h"
#include "tagging/BextWriter.h"
#include "tagging/ReplayGain.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace vorlund::analyzer
{

struct LoudnessWriteRequest
{
    bool bext = false;       // --write-bext
    bool replayGain = false; // --tag replaygain
    bool dryRun = false;
};

// What was written into one file (or would be, in a dry run).
struct LoudnessWrite
{
    std::optional<BextWrite> bext;
    std::optional<TagFamily> tagFamily; // set when tags were written
    std::vector<TagField> tags;         // empty for a silent programme, which has no gain
    juce::String error;                 // set when nothing could be written
    bool dryRun = false;                // nothing was written: this is what would be
};

// Writes a measured programme's loudness into its file the way the file's
// kind carries it: a WAV file into its bext chunk (with --write-bext), the
// others as gain tags (with --tag replaygain), with the album's figures too
// when given. The figures may come from any reader: only the file's own
// bytes decide where they go.
LoudnessWrite writeLoudness (const juce::File& file, const AnalysisResult& measured,
                             const std::optional<LoudnessFigures>& album, const LoudnessWriteRequest& request);

} // namespace vorlund::analyzer
