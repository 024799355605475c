#pragma once

#include "measuring/AnalysisResult.h"
#include "measuring/LoudnessWeights.h"
#include "reading/AudioSource.h"
#include "reading/StretchReader.h"

#include <functional>
#include <optional>

namespace vorlund::analyzer
{

struct FileAnalysisOutcome
{
    std::optional<AnalysisResult> result;
    juce::String error; // set when result is empty
};

// How far the analysis of a file has come: the share of the length the file
// announces (nothing when its length is unknown until it is decoded), and the
// seconds of audio measured.
struct ReadProgress
{
    std::optional<double> fraction;
    double seconds = 0.0;
};

// What the user says about how to take a programme's channels.
struct ChannelChoice
{
    juce::String layoutName; // --layout; empty when not given
    MonoMeasure mono = MonoMeasure::dual;
};

// Called now and then while a file is analysed.
using ProgressCallback = std::function<void (const ReadProgress&)>;

// Reads the source from start to end through a ProgrammeAnalyser, decoding on
// the caller's thread or one stretch ahead on a thread of its own; the
// readings are the same either way.
// keepsSeries: also gather the readings of every 100 ms block. The layout is
// chosen as chooseLayout does; a programme with none is an error.
FileAnalysisOutcome analyseFile (AudioSource& source, int hostBlockSize, const ProgressCallback& progress = {},
                                 StretchReader::Mode reading = StretchReader::Mode::onDemand, bool keepsSeries = false,
                                 const ChannelChoice& channels = {});

// The same for a programme already in memory (the demo, tests).
AnalysisResult analyseBuffer (const juce::AudioBuffer<float>& programme, double sampleRate, int hostBlockSize,
                              bool keepsSeries = false, std::optional<ChannelLayout> layout = std::nullopt,
                              MonoMeasure mono = MonoMeasure::dual);

} // namespace vorlund::analyzer
