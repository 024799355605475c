#pragma once

#include "measuring/AnalysisResult.h"
#include "reading/AudioFileSource.h"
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

// Called now and then with the fraction of the file analysed so far.
using ProgressCallback = std::function<void (double fraction)>;

// Reads the file from start to end through a ProgrammeAnalyser, decoding on
// the caller's thread or one stretch ahead on a thread of its own; the
// readings are the same either way.
// keepsSeries: also gather the readings of every 100 ms block.
FileAnalysisOutcome analyseFile (AudioFileSource& source, int hostBlockSize, const ProgressCallback& progress = {},
                                 StretchReader::Mode reading = StretchReader::Mode::onDemand, bool keepsSeries = false);

// The same for a programme already in memory (the demo, tests).
AnalysisResult analyseBuffer (const juce::AudioBuffer<float>& programme, double sampleRate, int hostBlockSize,
                              bool keepsSeries = false);

} // namespace vorlund::analyzer
