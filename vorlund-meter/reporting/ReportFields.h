#pragma once

#include "reporting/Report.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <span>

namespace vorlund::analyzer
{

// What a field of an analysed programme's report is read from.
struct FieldSource
{
    const ReportEntry& entry;
    const AnalysisResult& result;
    const TargetSpec& target;
    const DeliverySpec* spec;
};

// One field of the report of an analysed programme, as the text report and
// the JSON entry show it. Either may leave it out (a null function), and
// either may leave it out for some programmes (an empty result): the stream
// for files read through FFmpeg, the correlation for two channels. The text
// is whole lines; the JSON is the value of `jsonKey`.
struct ReportField
{
    const char* jsonKey;
    std::function<std::optional<juce::String> (const FieldSource&)> json;
    std::function<std::optional<juce::String> (const FieldSource&)> text;
};

// The fields in the order both reports give them: the one list that the
// text report and every JSON writer walk.
std::span<const ReportField> reportFields();

// The layout as reports name it, with its speakers, and how a mono file was
// measured: "5.1 (L R C LFE Ls Rs)", "mono (dual mono)".
juce::String channelLayoutName (const AnalysisResult& result);

// A labelled line of the text report, its value one column in.
juce::String formatReportLine (const juce::String& label, const juce::String& value);

// The verdict against the delivery standard when one is given, else the target, as text lines.
juce::String formatVerdictLines (double integratedLufs, double maxTruePeakDbtp, const TargetSpec& target,
                                 const DeliverySpec* spec);

} // namespace vorlund::analyzer
