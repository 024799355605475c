#include "options/OptionTable.h"

#include "options/OptionValues.h"
#include "reading/ChannelLayout.h"
#include "reading/StreamProgramme.h"
#include "reporting/LoudnessPlot.h"
#include "reporting/PlotFiles.h"

namespace vorlund::analyzer
{

namespace
{
using Value = std::optional<juce::String>;

// An option without a value that sets one field.
OptionRule flag (std::vector<juce::String> names, bool MeterOptions::*field, bool setTo = true)
{
    return { std::move (names), false,
             [field, setTo] (OptionContext& context, const Value&)
             {
                 context.options.*field = setTo;
                 return juce::String();
             } };
}

OptionRule valued (std::vector<juce::String> names, std::function<juce::String (OptionContext&, const Value&)> apply)
{
    return { std::move (names), true, std::move (apply) };
}

juce::String applySpec (OptionContext& context, const Value& value)
{
    if (!value.has_value() || value->isEmpty())
        return "--spec needs the name of a delivery spec: " + deliverySpecNames();
    context.options.spec = findDeliverySpec (*value);
    if (context.options.spec == nullptr)
        return "unknown delivery spec '" + *value + "'; known: " + deliverySpecNames();
    return {};
}

juce::String applyCsv (OptionContext& context, const Value& value)
{
    if (!value.has_value() || value->isEmpty())
        return "--csv needs a file to write, e.g. --csv loudness.csv (- for standard output)";
    context.options.csvPath = *value;
    return {};
}

juce::String applyTag (OptionContext& context, const Value& value)
{
    if (!value.has_value() || value->isEmpty())
        return "--tag needs the kind of tags to write: replaygain";
    if (!value->equalsIgnoreCase ("replaygain"))
        return "--tag writes replaygain tags, not '" + *value + "'";
    context.options.tagReplayGain = true;
    return {};
}

juce::String applyTarget (OptionContext& context, const Value& value)
{
    if (!value.has_value())
        return "--target needs a loudness in LUFS, e.g. --target -14";
    const auto lufs = parseNumber (*value);
    if (!lufs.has_value() || *lufs > 0.0 || *lufs < -70.0)
        return "--target must be a loudness from -70 to 0 LUFS, not '" + *value + "'";
    context.options.target.lufs = *lufs;
    context.targetGiven = true;
    return {};
}

juce::String applyTolerance (OptionContext& context, const Value& value)
{
    if (!value.has_value())
        return "--tolerance needs a number of LU, e.g. --tolerance 0.5";
    const auto lu = parseNumber (*value);
    if (!lu.has_value() || *lu < 0.0 || *lu > 20.0)
        return "--tolerance must be from 0 to 20 LU, not '" + *value + "'";
    context.options.target.toleranceLu = *lu;
    context.targetGiven = true;
    return {};
}

juce::String applyBlockSize (OptionContext& context, const Value& value)
{
    if (!value.has_value())
        return "--block-size needs a number of samples, e.g. --block-size 1024";
    const auto frames = parseInteger (*value);
    if (!frames.has_value() || *frames < 16 || *frames > 8192)
        return "--block-size must be a whole number from 16 to 8192, not '" + *value + "'";
    context.options.hostBlockSize = *frames;
    return {};
}

juce::String applyStream (OptionContext& context, const Value& value)
{
    if (!value.has_value())
        return "--stream needs the number of an audio stream, from 0, e.g. --stream 1";
    const auto index = parseInteger (*value);
    if (!index.has_value() || *index < 0)
        return "--stream must be a whole number from 0 (the first audio stream), not '" + *value + "'";
    context.options.audioStream = *index;
    return {};
}

juce::String applyPlot (OptionContext& context, const Value& value)
{
    if (!value.has_value() || value->isEmpty())
        return "--plot needs a .png, .svg or .pdf file or a folder, e.g. --plot graphs/";
    if (!plotPathIsFolder (*value) && !plotFormatFor (juce::File::getCurrentWorkingDirectory().getChildFile (*value)))
        return "--plot must name a .png, .svg or .pdf file or a folder, not '" + *value + "'";
    context.options.plotPath = *value;
    return {};
}

juce::String applyStreams (OptionContext& context, const Value& value)
{
    if (!value.has_value() || value->isEmpty())
        return "--streams needs the audio streams to take as one programme, e.g. --streams 0-5";
    const auto streams = parseStreamList (*value);
    if (!streams.has_value())
        return "--streams takes audio streams counted from 0, each once, as 0-5 or 0,1,2, not '" + *value + "'";
    context.options.audioStreams = *streams;
    return {};
}

juce::String applyLayout (OptionContext& context, const Value& value)
{
    if (!value.has_value() || value->isEmpty())
        return "--layout needs the name of a channel layout: " + namedLayoutList();
    const auto layout = layoutNamed (*value);
    if (!layout.has_value())
        return "unknown channel layout '" + *value + "'; known: " + namedLayoutList();
    context.options.channels.layoutName = layout->name;
    return {};
}

juce::String applyMono (OptionContext& context, const Value& value)
{
    if (value == juce::String ("single"))
        context.options.channels.mono = MonoMeasure::single;
    else if (value == juce::String ("dual"))
        context.options.channels.mono = MonoMeasure::dual;
    else
        return "--mono takes dual (both loudspeakers of a pair, the default) or single (one channel)"
               + (value.has_value() ? ", not '" + *value + "'" : juce::String());
    return {};
}

juce::String applyFilesFrom (OptionContext& context, const Value& value)
{
    if (!value.has_value() || value->isEmpty())
        return "--files-from needs a file that lists the files, one a line (- for standard input)";
    context.options.filesFrom = *value;
    return {};
}

juce::String applyShard (OptionContext& context, const Value& value)
{
    if (!value.has_value())
        return "--shard needs this worker's share of the files, K/N, e.g. --shard 1/4";
    const auto index = parseInteger (value->upToFirstOccurrenceOf ("/", false, false));
    const auto count = parseInteger (value->fromFirstOccurrenceOf ("/", false, false));
    if (!value->containsChar ('/') || !index.has_value() || !count.has_value() || *index < 1 || *index > *count)
        return "--shard must be K/N, whole numbers with 1 <= K <= N, not '" + *value + "'";
    context.options.shard = Shard{ *index, *count };
    return {};
}

juce::String applyResults (OptionContext& context, const Value& value)
{
    if (!value.has_value() || value->isEmpty())
        return "--results needs a file to add a line to for each file, e.g. --results share-1.jsonl";
    if (*value == "-")
        return "--results names a file that a later run can resume from, not standard output";
    context.options.resultsPath = *value;
    return {};
}

const std::vector<OptionRule>& optionRules()
{
    static const std::vector<OptionRule> rules{
        flag ({ "-h", "--help" }, &MeterOptions::help),
        flag ({ "--version" }, &MeterOptions::version),
        flag ({ "--json" }, &MeterOptions::json),
        flag ({ "--list-specs" }, &MeterOptions::listSpecs),
        valued ({ "--spec" }, applySpec),
        flag ({ "--album" }, &MeterOptions::album),
        flag ({ "--ndjson" }, &MeterOptions::ndjson),
        valued ({ "--csv" }, applyCsv),
        flag ({ "--demo" }, &MeterOptions::demo),
        flag ({ "--write-bext" }, &MeterOptions::writeBext),
        flag ({ "--check-bext" }, &MeterOptions::checkBext),
        flag ({ "--dry-run" }, &MeterOptions::dryRun),
        valued ({ "--tag" }, applyTag),
        flag ({ "--require-target" }, &MeterOptions::requireTarget),
        flag ({ "--no-progress" }, &MeterOptions::progress, false),
        valued ({ "--target" }, applyTarget),
        valued ({ "--tolerance" }, applyTolerance),
        valued ({ "--block-size" }, applyBlockSize),
        valued ({ "--stream" }, applyStream),
        valued ({ "--plot" }, applyPlot),
        valued ({ "--streams" }, applyStreams),
        valued ({ "--layout" }, applyLayout),
        valued ({ "--mono" }, applyMono),
        valued ({ "--files-from" }, applyFilesFrom),
        valued ({ "--shard" }, applyShard),
        valued ({ "--results" }, applyResults),
        flag ({ "--quiet" }, &MeterOptions::quiet),
        flag ({ "--summarise-results", "--summarize-results" }, &MeterOptions::summariseResults),
    };
    return rules;
}
} // namespace

const OptionRule* findOptionRule (const juce::String& name)
{
    for (const auto& rule : optionRules())
        for (const auto& ruleName : rule.names)
            if (ruleName == name)
                return &rule;
    return nullptr;
}

} // namespace vorlund::analyzer
