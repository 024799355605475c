#pragma once

#include "measuring/AlbumLoudness.h"
#include "measuring/AnalysisResult.h"
#include "reading/AudioSource.h"
#include "reporting/DeliverySpecs.h"
#include "tagging/BextCheck.h"
#include "tagging/LoudnessWriting.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace vorlund::analyzer
{

// The delivery target that integrated loudness is held against.
struct TargetSpec
{
    double lufs = -23.0;
    double toleranceLu = 1.0; // met when |integrated - target| <= tolerance
};

struct TargetVerdict
{
    double deviationLu = 0.0; // integrated minus target; -infinity for silence
    bool met = false;
};

TargetVerdict judgeTarget (double integratedLufs, const TargetSpec& target) noexcept;
TargetVerdict judgeTarget (const AnalysisResult& result, const TargetSpec& target) noexcept;

// Whether a programme passes: the delivery standard when one is given, else the target.
bool passes (double integratedLufs, double maxTruePeakDbtp, const TargetSpec& target,
             const DeliverySpec* spec) noexcept;

// One programme as the report names it, analysed or refused.
struct ReportEntry
{
    juce::String name;   // as the user gave it
    juce::String format; // "WAV", "AIFF", "FLAC", "MP4", ..., "generated"
    std::optional<AnalysisResult> result;
    juce::String error; // set when result is empty

    std::optional<BextCheck> bextCheck;        // --check-bext
    std::optional<LoudnessWrite> written;      // --write-bext, --tag; with an error when nothing was written
    std::optional<SourceStream> stream = {};   // the stream measured, for files read through FFmpeg
    std::vector<juce::String> notes = {};      // how the file was read, where that needs saying (AudioSource::notes)
    std::optional<std::string> nameBytes = {}; // the name's bytes, when not UTF-8 (`name` shows them as U+FFFD)
    juce::String bextCheckError = {};          // --check-bext: why the file's bext loudness could not be read

    // The file as it was just before it was read: a writer refuses it if it changed since.
    std::optional<FileIdentity> measuredFile = {};
};

// The stream as the reports name it, after ffmpeg's stream specifiers:
// "0:a:1 of 2 (#0:2), aac (LC), 5.1(side)".
juce::String describeStream (const SourceStream& stream);

// The readable report of one analysed programme, several lines, closing with
// its verdict against the delivery standard when one is given, else the target.
juce::String formatTextReport (const ReportEntry& entry, const TargetSpec& target, const DeliverySpec* spec = nullptr);

// The album's figures, in the same shape.
juce::String formatAlbumReport (const AlbumFigures& album, const TargetSpec& target,
                                const DeliverySpec* spec = nullptr);

// A member of a JSON object: its key and its value as JSON text.
struct JsonField
{
    juce::String key;
    juce::String value;
};

// The members of one programme's JSON entry: the file, whether it was
// analysed, and its figures (from the table of the report's fields) or its
// error. Both --json and the results file write these.
std::vector<JsonField> jsonEntryFields (const ReportEntry& entry, const TargetSpec& target,
                                        const DeliverySpec* spec = nullptr);

// The members as a JSON object: on one line with no indent, else one member
// a line, the braces at `indent`.
juce::String formatJsonObject (const std::vector<JsonField>& fields, const juce::String& indent = {});

// One JSON document for every programme, in the order given, and the album
// when asked for.
juce::String formatJsonReport (const std::vector<ReportEntry>& entries, const TargetSpec& target,
                               const std::optional<AlbumFigures>& album = {}, const DeliverySpec* spec = nullptr);

// Helpers shared with the command line.
juce::String formatNumber (double value, int decimals, bool explicitPlus);
juce::String formatTargetLufs (double lufs);
// A labelled line under one of the report's own (a delivery standard's checks, the
// loudness written into a file), its value one column in.
juce::String formatNestedLine (const char* label, const juce::String& value);
juce::String jsonString (const juce::String& text);
juce::String jsonNumber (double value, int decimals); // null for -infinity (silence)

} // namespace vorlund::analyzer
