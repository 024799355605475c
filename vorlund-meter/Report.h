#pragma once

#include "AnalysisResult.h"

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

TargetVerdict judgeTarget (const AnalysisResult& result, const TargetSpec& target) noexcept;

// One programme as the report names it, analysed or refused.
struct ReportEntry
{
    juce::String name;   // as the user gave it
    juce::String format; // "WAV", "AIFF", "FLAC", "generated"
    std::optional<AnalysisResult> result;
    juce::String error; // set when result is empty
};

// The readable report of one analysed programme, several lines.
juce::String formatTextReport (const ReportEntry& entry, const TargetSpec& target);

// One JSON document for every programme, in the order given.
juce::String formatJsonReport (const std::vector<ReportEntry>& entries, const TargetSpec& target);

// Helpers shared with the command line.
juce::String formatNumber (double value, int decimals, bool explicitPlus);
juce::String formatTargetLufs (double lufs);

} // namespace vorlund::analyzer
