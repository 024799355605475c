/*
 * Turns one programme, be it a file, standard input or the generated demo, into the ReportEntry
 * that the reports are made from. analyseListedFile runs analyseNamedFile and then, with the bext
 * check asked for, compares the measured figures with those the file claims. Failures noticed here
 * come back as text in the entry, not as exceptions. Progress leaves through the atomics of
 * FileProgress, which another thread may read while the analysis runs.
 */
#include "running/ProgrammeAnalysis.h"

#include "measuring/FileAnalysis.h"
#include "reading/DemoProgramme.h"
#include "reading/OpenAudioSource.h"
#include "running/ProgrammeNames.h"
#include "tagging/BextCheck.h"
#include "tagging/BextLoudness.h"

namespace vorlund::analyzer
{

namespace
{
// Files shorter than this are done before a bar would be worth reading.
constexpr double progressMinimumSeconds = 30.0;

// Needs entry.result to hold a value, which analyseListedFile tests first. Sets either bextCheck
// or bextCheckError, not both.
void checkBextLoudness (ReportEntry& entry, const MeterOptions& options)
{
    // Starts as the standard input reason because that case does not reach readBextClaims, which
    // is handed the string for reasons of its own.
    juce::String whyNot = noFileBehindStandardInput;
    if (const auto claims = isStandardInput (entry) ? std::nullopt : readBextClaims (fileNamed (entry.name), whyNot))
        entry.bextCheck = checkBext (*claims, *entry.result, options.spec);
    else
        entry.bextCheckError = whyNot;
}
} // namespace

bool keepsSeries (const MeterOptions& options) { return options.plotPath.isNotEmpty() || options.recordsSeries(); }

ReportEntry analyseDemo (const MeterOptions& options)
{
    const auto programme = makeDemoProgramme (demoSampleRate);
    return {
        demoName, "generated", analyseBuffer (programme, demoSampleRate, options.hostBlockSize, keepsSeries (options)),
        {},       {},          {}
    };
}

ReportEntry analyseNamedFile (const FileArgument& argument, const MeterOptions& options, bool drawsProgress,
                              StretchReader::Mode reading, std::istream* standardInput, FileProgress& progress)
{
    const auto& name = argument.name;
    ReportEntry entry{ name, {}, std::nullopt, argument.error, {}, {} };
    if (argument.error.isNotEmpty())
        return entry;

    // Before it is read, so that a writer can tell whether it changed since.
    if (name != standardInputName)
        entry.measuredFile = identifyFile (fileNamed (name));

    juce::String whyNot;
    auto source = openAudioSource (name, options.audioStream, standardInput, whyNot, options.audioStreams);
    if (source == nullptr)
    {
        entry.error = whyNot;
        return entry;
    }
    entry.format = source->formatName();
    entry.stream = source->stream();

    // A programme of unknown length gets its bar once it has run long enough.
    const auto expected = source->expectedFrames();
    // Thirty seconds exactly is long enough: 1440000 frames at 48000 Hz give 30.0 and a bar, one
    // frame fewer gives none.
    const auto longEnough = [] (double seconds) { return seconds >= progressMinimumSeconds; };
    if (drawsProgress && expected.has_value())
        progress.shown.store (longEnough (static_cast<double> (*expected) / source->sampleRate()));

    auto outcome = analyseFile (
        *source, options.hostBlockSize,
        [&progress, drawsProgress, longEnough, lengthKnown = expected.has_value()] (const ReadProgress& read)
        {
            // An unknown share is stored as -1, which barsOf turns back into an empty optional.
            progress.fraction.store (read.fraction.value_or (-1.0));
            progress.seconds.store (read.seconds);
            if (drawsProgress && !lengthKnown && longEnough (read.seconds))
                progress.shown.store (true);
        },
        reading, keepsSeries (options), options.channels);

    entry.result = std::move (outcome.result);
    entry.error = outcome.error;
    entry.notes = source->notes();
    return entry;
}

AnalysedFile analyseListedFile (const ListedFile& listed, const MeterOptions& options, bool drawsProgress,
                                StretchReader::Mode reading, std::istream* standardInput, FileProgress& progress)
{
    // The stamp is taken before the analysis, so a file whose size or time changes while it is
    // read keeps its old stamp and no longer matches when a later run compares them.
    AnalysedFile analysed{ {}, listed, stampOf (listed.path) };
    analysed.entry =
        analyseNamedFile ({ listed.name, listed.error }, options, drawsProgress, reading, standardInput, progress);
    if (!listed.nameIsUtf8)
        analysed.entry.nameBytes = listed.path;
    if (analysed.entry.result.has_value() && options.checkBext)
        checkBextLoudness (analysed.entry, options);
    return analysed;
}

} // namespace vorlund::analyzer
