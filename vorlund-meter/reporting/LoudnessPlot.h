#pragma once

#include "measuring/AnalysisResult.h"
#include "reporting/Report.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace vorlund::analyzer
{

enum class PlotFormat
{
    png,
    svg,
    pdf
};

// The format a plot file's extension asks for (.png, .svg, .pdf, any case).
std::optional<PlotFormat> plotFormatFor (const juce::File& file);

// What the graph's heading says about the programme.
struct PlotTitle
{
    juce::String name;                       // as the user gave it
    juce::String format;                     // "WAV", "FLAC", "MP4", "generated"
    std::optional<SourceStream> stream = {}; // the stream measured, for files read through FFmpeg
};

// The heading's line about the programme: "MP3, 48000 Hz, stereo, 0:03:25.4".
juce::String describeProgramme (const PlotTitle& title, const AnalysisResult& result);

// Draws the loudness of one programme over time into the file, in the format
// its extension names: momentary and short-term loudness, the running
// integrated loudness and its final value, the target band, the true-peak
// overs on the time axis and a caption with the programme's figures. The
// result must have kept its series. Returns an empty string on success, else
// the reason (one clause).
juce::String writeLoudnessPlot (const juce::File& file, const PlotTitle& title, const AnalysisResult& result,
                                const TargetSpec& target);

} // namespace vorlund::analyzer
