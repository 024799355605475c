#pragma once

#include "measuring/AnalysisResult.h"
#include "tagging/BextWriter.h"
#include "tagging/FileIdentity.h"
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
    std::optional<TagFamily> tagFamily;         // set when tags were written
    std::vector<TagField> tags;                 // empty for a silent programme, which has no gain
    juce::String error;                         // set when nothing could be written
    bool dryRun = false;                        // nothing was written: this is what would be
    std::vector<juce::String> removedTags = {}; // gains the file carried for a scope that now has none
    juce::StringArray notKept = {};             // what a rewritten file could not take over from the old one
};

// Writes a measured programme's loudness into its file the way the file's
// kind carries it: a WAV file into its bext chunk (with --write-bext), the
// others as gain tags (with --tag replaygain), with the album's figures too
// when given. The figures may come from any reader: only the file's own
// bytes decide where they go. measuredAs, the file as it was just before it
// was read, makes a file that has changed since (a recording still going
// on) be refused instead of given figures that are not its own.
LoudnessWrite writeLoudness (const juce::File& file, const AnalysisResult& measured,
                             const std::optional<LoudnessFigures>& album, const LoudnessWriteRequest& request,
                             const std::optional<FileIdentity>& measuredAs = std::nullopt);

} // namespace vorlund::analyzer
