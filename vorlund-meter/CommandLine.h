#pragma once

#include "measuring/FileAnalysis.h"
#include "reporting/DeliverySpecs.h"
#include "reporting/Report.h"
#include "running/Shard.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace vorlund::analyzer
{

struct MeterOptions
{
    std::vector<juce::String> files;
    std::vector<std::string> fileBytes; // the same files' names as given, byte for byte (a name need not be UTF-8)
    juce::String filesFrom;        // --files-from: a list of files, one a line ("-" for standard input); empty for none
    std::optional<Shard> shard;    // --shard K/N: only this worker's share of the files
    juce::String resultsPath;      // --results: a line of JSON for each file as it is done; empty for none
    bool quiet = false;            // --quiet: only the catalogue's summary on standard output
    bool summariseResults = false; // --summarise-results: the files given are results files, summarised
    bool demo = false;
    bool json = false;
    juce::String csvPath; // "-" for standard output; empty for none
    bool ndjson = false;
    bool album = false;
    TargetSpec target;
    bool requireTarget = false;
    const DeliverySpec* spec = nullptr; // sets the target and tolerance too
    bool listSpecs = false;
    int hostBlockSize = 512;
    std::optional<int> audioStream; // --stream: the Nth audio stream of each file; FFmpeg's best when not given
    std::vector<int> audioStreams;  // --streams: several audio streams of each file as one programme
    bool progress = true;
    juce::String plotPath; // --plot: a .png, .svg or .pdf file, or a folder; empty for none
    bool writeBext = false;
    bool checkBext = false;
    bool tagReplayGain = false; // --tag replaygain
    bool dryRun = false;        // with --write-bext and --tag: print what would be written, change nothing
    bool help = false;
    bool version = false;
    ChannelChoice channels; // --layout and --mono

    bool writesLoudness() const { return writeBext || tagReplayGain; }
    bool recordsSeries() const { return csvPath.isNotEmpty() || ndjson; }
    // The per-file text reports give way to a document on standard output.
    bool textReports() const { return !json && !ndjson && csvPath != "-"; }
};

struct ParsedCommandLine
{
    MeterOptions options;
    juce::String error; // a usage error, one clause; empty when parsing succeeded
};

// Arguments without the program name.
ParsedCommandLine parseCommandLine (const std::vector<std::string>& arguments);

juce::String usageText();

inline constexpr int exitAllAnalysed = 0;
inline constexpr int exitTargetMissed = 1;
inline constexpr int exitBadUsageOrInput = 2;

} // namespace vorlund::analyzer
