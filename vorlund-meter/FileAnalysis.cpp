#include "FileAnalysis.h"

#include "ProgrammeAnalyser.h"

#include <algorithm>

namespace vorlund::analyzer
{

namespace
{
// Large enough to keep file reads efficient, small enough to stay in cache.
constexpr int framesPerRead = 1 << 15;
} // namespace

FileAnalysisOutcome analyseFile (AudioFileSource& source, int hostBlockSize, const ProgressCallback& progress)
{
    ProgrammeAnalyser analyser (source.sampleRate(), source.numChannels(), hostBlockSize);
    juce::AudioBuffer<float> chunk (source.numChannels(), framesPerRead);
    const juce::int64 total = source.numFrames();

    for (juce::int64 position = 0; position < total; position += framesPerRead)
    {
        const int frames = static_cast<int> (std::min<juce::int64> (framesPerRead, total - position));
        if (!source.read (chunk, position, frames))
            return { std::nullopt, source.truncationReason() };

        analyser.process (chunk.getArrayOfReadPointers(), frames);
        if (progress)
            progress (static_cast<double> (position + frames) / static_cast<double> (total));
    }
    return { analyser.finish(), {} };
}

AnalysisResult analyseBuffer (const juce::AudioBuffer<float>& programme, double sampleRate, int hostBlockSize)
{
    ProgrammeAnalyser analyser (sampleRate, programme.getNumChannels(), hostBlockSize);
    analyser.process (programme.getArrayOfReadPointers(), programme.getNumSamples());
    return analyser.finish();
}

} // namespace vorlund::analyzer
