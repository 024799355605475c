#include "options/OptionChecks.h"

#include "reporting/PlotFiles.h"

#include <algorithm>

namespace vorlund::analyzer
{

juce::String settleTarget (OptionContext& context)
{
    auto& options = context.options;
    if (options.spec == nullptr)
        return {};
    options.target = { options.spec->targetLufs, options.spec->toleranceLu };
    if (context.targetGiven)
        return "--spec sets the target and tolerance; leave out --target and --tolerance";
    return {};
}

namespace
{
// --help, --version and --list-specs answer without any programme.
bool onlyAsksAboutTheTool (const MeterOptions& options) { return options.help || options.version || options.listSpecs; }

int documentsOnStandardOutput (const MeterOptions& options)
{
    return int (options.json) + int (options.ndjson) + int (options.csvPath == "-");
}

// Standard input and output can each serve one purpose.
juce::String checkStandardStreams (const MeterOptions& options)
{
    const auto readers = std::count (options.files.begin(), options.files.end(), juce::String ("-"))
                         + (options.filesFrom == "-" ? 1 : 0);
    if (readers > 1)
        return "standard input (-) can be read only once";
    if (documentsOnStandardOutput (options) > 1)
        return "--json, --ndjson and --csv - all write to standard output; choose one";
    if (options.quiet && documentsOnStandardOutput (options) > 0)
        return "--quiet prints only the catalogue's summary on standard output; leave out --json, --ndjson and --csv -";
    return {};
}

// --summarise-results reads results files, and does nothing else.
juce::String checkSummaryOfResults (const MeterOptions& options)
{
    if (!options.summariseResults)
        return {};
    if (documentsOnStandardOutput (options) > 0 || options.csvPath.isNotEmpty() || options.plotPath.isNotEmpty()
        || options.album || options.writesLoudness() || options.checkBext || options.demo
        || options.filesFrom.isNotEmpty() || options.shard.has_value() || options.resultsPath.isNotEmpty())
        return "--summarise-results reads results files; it goes only with --target, --tolerance, --spec, "
               "--require-target and --quiet";
    if (options.files.empty() && !onlyAsksAboutTheTool (options))
        return "--summarise-results needs the results files to read";
    return {};
}

// The streams to measure, what needs files, and what needs one programme or all of them.
juce::String checkProgrammes (const MeterOptions& options)
{
    const bool filesGiven = !options.files.empty() || options.filesFrom.isNotEmpty();
    const bool onePlotFile = options.plotPath.isNotEmpty() && !plotPathIsFolder (options.plotPath);

    if (options.audioStream.has_value() && !options.audioStreams.empty())
        return "--stream measures one audio stream, --streams several as one; choose one";
    if (!onlyAsksAboutTheTool (options) && !options.demo && !filesGiven)
        return "no audio files given";
    if (options.dryRun && !options.writesLoudness())
        return "--dry-run goes with --write-bext or --tag, to show what they would write";
    if ((options.writesLoudness() || options.checkBext) && !filesGiven && !onlyAsksAboutTheTool (options))
        return "--write-bext, --check-bext and --tag work on files; the demo has none";
    if (onePlotFile && options.files.size() + (options.demo ? 1u : 0u) > 1)
        return "--plot names one file, but several programmes are given; name a folder instead";
    if (onePlotFile && options.filesFrom.isNotEmpty())
        return "--plot names one file, but --files-from may list several; name a folder instead";
    if (options.resultsPath.isNotEmpty() && (options.album || options.writesLoudness()))
        return "--results writes each file's line as soon as it is done, but --album, --write-bext and --tag wait "
               "for every file; run them apart";
    return {};
}
} // namespace

juce::String checkCombinations (const MeterOptions& options)
{
    for (const auto check : { checkStandardStreams, checkSummaryOfResults, checkProgrammes })
        if (auto error = check (options); error.isNotEmpty())
            return error;
    return {};
}

} // namespace vorlund::analyzer
