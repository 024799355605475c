#include "measuring/FileAnalysis.h"

#include "measuring/ProgrammeAnalyser.h"

#include <algorithm>

namespace vorlund::analyzer
{

namespace
{
// Large enough to keep file reads efficient, small enough to stay in cache.
constexpr int preferredFramesPerRead = 1 << 15;

// Whole host blocks per read, so that every block reaches the engine whole,
// as a host would deliver it, whatever the block size.
int framesPerRead (int hostBlockSize)
{
    const auto blockSize = std::max (1, hostBlockSize);
    return std::max (1, preferredFramesPerRead / blockSize) * blockSize;
}
} // namespace

FileAnalysisOutcome analyseFile (AudioFileSource& source, int hostBlockSize, const ProgressCallback& progress,
                                 StretchReader::Mode reading, bool keepsSeries)
{
    ProgrammeAnalyser analyser (source.sampleRate(), source.numChannels(), hostBlockSize, keepsSeries,
                                source.surroundLayout());
    StretchReader reader (source, framesPerRead (hostBlockSize), reading);
    const auto total = static_cast<double> (source.numFrames());
    juce::int64 analysed = 0;

    while (const auto stretch = reader.next())
    {
        analyser.process (stretch->audio.getArrayOfReadPointers(), stretch->frames);
        analysed += stretch->frames;

        if (progress)
            progress (static_cast<double> (analysed) / total);
    }

    if (reader.failed())
        return { std::nullopt, source.truncationReason() };

    return { analyser.finish(), {} };
}

AnalysisResult analyseBuffer (const juce::AudioBuffer<float>& programme, double sampleRate, int hostBlockSize,
                              bool keepsSeries)
{
    ProgrammeAnalyser analyser (sampleRate, programme.getNumChannels(), hostBlockSize, keepsSeries);
    analyser.process (programme.getArrayOfReadPointers(), programme.getNumSamples());
    return analyser.finish();
}

} // namespace vorlund::analyzer
